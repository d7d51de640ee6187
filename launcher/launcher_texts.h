// The texts the launcher shows, and the names it looks for.
#pragma once

namespace launcher {

inline constexpr char APP_TITLE[] = "みるとそソフトランチャー";
inline constexpr char FAILURE_TEXT[] = "Excelを起動できません";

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

} // namespace launcher
