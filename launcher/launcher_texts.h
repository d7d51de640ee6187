// The texts the launcher shows, and the names it looks for.
#pragma once

namespace launcher {

inline constexpr char APP_TITLE[] = "みるとそソフトランチャー";
// Message boxes: a headline, and a line saying what happened.
inline constexpr char FAILURE_TEXT[] = "Excelを起動できません";
inline constexpr char NOT_FOUND_DETAIL[] = "表計算ソフト（%s）が見つかりません。";
inline constexpr char NOT_STARTED_DETAIL[] = "表計算ソフト（%s）を実行できません。";
inline constexpr char REFUSED_NAME_TEXT[] = "このブック名は使えません";
inline constexpr char REFUSED_NAME_DETAIL[] =
    "「%s」: ドキュメントフォルダーの中のブックの名前を、フォルダーを付けずに指定してください。";
inline constexpr char NOT_OPENED_TEXT[] = "ブックを開けません";

// Status line: the argument followed by STATUS_STARTING, then
// STATUS_APP_CREATED, then the workbook's path followed by STATUS_OPENING,
// or STATUS_PICKING when no workbook was found.
inline constexpr char STATUS_STARTING[] = " 起動中";
inline constexpr char STATUS_APP_CREATED[] = "Excel起動中";
inline constexpr char STATUS_OPENING[] = "起動中";
inline constexpr char STATUS_PICKING[] = "エクセルファイル選択ダイアログ表示";

inline constexpr char FILTER_NAME[] = "Excelブック(*.xlsm,*.xls)";
inline constexpr char FILTER_PATTERNS[][7] = {"*.xlsm", "*.xls"};

// Looked up in this order.
inline constexpr char WORKBOOK_EXTENSIONS[][6] = {".xlsm", ".xls"};

// The spreadsheet application's command, found on PATH.
inline constexpr char SPREADSHEET_COMMAND[] = "soffice";

// The X property on the strip's window holding the status text it last
// painted (UTF-8), for tools that read the screen.
inline constexpr char STATUS_PROPERTY[] = "_KB_LAUNCHER_STATUS";
// The same on a message box: its headline, a line feed and its detail.
inline constexpr char MESSAGE_PROPERTY[] = "_KB_LAUNCHER_MESSAGE";

} // namespace launcher
