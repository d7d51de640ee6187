/*
 * Builds small office documents as strings of flat OpenDocument XML: shapes, gradients, embedded
 * pictures, Latin and Japanese text, and charts. A page function collects style markup and body
 * markup and hands both to drawing(), which wraps them into one complete document of a given page
 * size. Styles and shapes are tied together by name alone, so a name changed in one string has to
 * be changed in the other. Text is pasted into the markup without escaping, so whatever is passed
 * in must already be valid XML. libreOfficeDocuments() runs the page functions and pairs the
 * results with names; no files are written here.
 */
#include "emf_corpus_documents.h"

#include <cmath>
#include <cstdint>
#include <sstream>

#include <png.h>

#include "support/emf_corpus_support.h"

namespace emfcorpus {

namespace {

// Declared once on the root element. The chart document nested in a drawing declares no prefixes
// of its own and depends on these, so a prefix must not be dropped because the plain drawings do
// without it.
const char *const NAMESPACES =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0")";

// A Draw document of one page, width x height centimetres, no margins.
std::string drawing(double widthCm, double heightCm, const std::string &styles, const std::string &automatic,
                    const std::string &body) {
    // Default stream formatting writes sizes as short as they go, 18 as "18" and 10.5 as "10.5". A
    // stream follows the global locale, and the lengths need a point as decimal mark.
    std::ostringstream d;
    // The argument styles lands in office:styles, where named gradients, hatches, dashes and
    // markers belong; automatic lands beside the page layout, where shapes look up their own
    // styles. The style "box" is written here for textAt(): no padding, top left alignment,
    // growing width and no wrapping, so that a line of text begins exactly at its frame's corner.
    // The names PM0, dp1 and box are therefore taken, and callers shouldn't define them again.
    d << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document )"
      << NAMESPACES << R"( office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.graphics">
<office:styles>)"
      << styles << R"(</office:styles>
<office:automatic-styles>
<style:page-layout style:name="PM0"><style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width=")"
      << widthCm << R"(cm" fo:page-height=")" << heightCm << R"(cm"/></style:page-layout>
<style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties draw:fill="none"/></style:style>
<style:style style:name="box" style:family="graphic"><style:graphic-properties draw:stroke="none" draw:fill="none" draw:auto-grow-height="false" draw:auto-grow-width="true" fo:min-height="0cm" fo:padding-top="0cm" fo:padding-bottom="0cm" fo:padding-left="0cm" fo:padding-right="0cm" draw:textarea-horizontal-align="left" draw:textarea-vertical-align="top" fo:wrap-option="no-wrap"/></style:style>
)" << automatic
      << R"(
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM0" draw:style-name="dp1"/></office:master-styles>
<office:body><office:drawing><draw:page draw:name="page1" draw:master-page-name="Default">
)" << body
      << R"(
</draw:page></office:drawing></office:body></office:document>
)";
    return d.str();
}

// The properties are raw attribute text with their own quotes, such as draw:fill="none". The tag
// is closed here, so they must not contain a closing bracket.
std::string graphicStyle(const std::string &name, const std::string &properties) {
    return R"(<style:style style:name=")" + name + R"(" style:family="graphic"><style:graphic-properties )" +
           properties + "/></style:style>";
}

// A character style for text spans. An empty asianFace leaves the Asian attributes out altogether,
// and extra takes further raw attributes such as a bold weight.
std::string textStyle(const std::string &name, int points, const std::string &face,
                      const std::string &asianFace = "", const std::string &extra = "") {
    // The face is given both as a font name and as a family. The documents have no list of font
    // declarations for a name to refer to, so the family attribute carries the actual face.
    std::string s = R"(<style:style style:name=")" + name +
                    R"(" style:family="text"><style:text-properties fo:font-size=")" + std::to_string(points) +
                    R"(pt" style:font-name=")" + face + R"(" fo:font-family=")" + face + "\"";
    // Asian characters take their font and size from separate properties. The size is therefore
    // repeated; without it Japanese text would not follow the style's point size.
    if (!asianFace.empty())
        s += R"( style:font-name-asian=")" + asianFace + R"(" style:font-family-asian=")" + asianFace +
             R"(" style:font-size-asian=")" + std::to_string(points) + "pt\"";
    return s + " " + extra + "/></style:style>";
}

// A line of text with its box's top-left corner at (x, y) cm, turned by
// `degrees` counter-clockwise about that corner.
std::string textAt(double xCm, double yCm, const std::string &style, const std::string &text,
                   double degrees = 0) {
    // The frame refers to "box" from drawing() and the span to a text style of the caller, so that
    // style has to be among the automatic styles of the same document.
    std::ostringstream d;
    d << R"(<draw:frame draw:style-name="box" )";
    // An unturned frame is placed by x and y, a turned one by its transform alone: rotate about
    // the origin, then move the corner to (x, y). Degrees become radians, 30 giving 0.523599. The
    // raw literal ends at its first bracket followed by a quote, so it leaves "rotate(" open and
    // the next literal closes it.
    if (degrees != 0)
        d << R"(draw:transform="rotate()" << degrees * 3.14159265358979323846 / 180 << ") translate(" << xCm
          << "cm " << yCm << "cm)\" ";
    else d << "svg:x=\"" << xCm << "cm\" svg:y=\"" << yCm << "cm\" ";
    // The 1 cm size is nominal. The box style lets the width grow and forbids wrapping, so long
    // lines stay on one line.
    d << R"(svg:width="1cm" svg:height="1cm"><draw:text-box><text:p><text:span text:style-name=")" << style
      << "\">" << text << "</text:span></text:p></draw:text-box></draw:frame>\n";
    return d.str();
}

// Definitions that the graphic styles refer to by name: grad uses g1, radial g2, hatch h1, and
// dash both d1 and Arrow. A page that passes shapeStyles() to drawing() must pass this along with
// it, as the three shape pages do; the text and chart pages pass an empty string.
const char *const FILL_STYLES =
    R"(<draw:gradient draw:name="g1" draw:style="linear" draw:start-color="#ff0000" draw:end-color="#0000ff" draw:angle="300" draw:border="0%"/>
<draw:gradient draw:name="g2" draw:style="radial" draw:cx="50%" draw:cy="50%" draw:start-color="#ffffff" draw:end-color="#008000" draw:border="0%"/>
<draw:hatch draw:name="h1" draw:style="double" draw:color="#006600" draw:distance="0.15cm" draw:rotation="450"/>
<draw:stroke-dash draw:name="d1" draw:style="rect" draw:dots1="1" draw:dots1-length="0.4cm" draw:distance="0.2cm"/>
<draw:marker draw:name="Arrow" svg:viewBox="0 0 20 30" svg:d="M10 0l-10 30h20z"/>)";

// One set of styles for the three shape pages, each of which uses some of them. Changing a style
// here can alter several documents at once.
std::string shapeStyles() {
    // In "thin" a stroke width of 0 asks for a hairline, not for no line; shapes without an
    // outline say draw:stroke="none". In "hatch" the solid flag is false, so whatever lies behind
    // shows between the hatch lines.
    return graphicStyle(
               "thick",
               R"(svg:stroke-width="0.2cm" svg:stroke-color="#000000" draw:fill="solid" draw:fill-color="#ffcc00" draw:stroke-linejoin="miter")") +
           graphicStyle(
               "thin",
               R"(svg:stroke-width="0cm" svg:stroke-color="#333333" draw:fill="solid" draw:fill-color="#99ccff")") +
           graphicStyle(
               "round",
               R"(svg:stroke-width="0.15cm" svg:stroke-color="#aa0000" draw:fill="none" svg:stroke-linecap="round" draw:stroke-linejoin="round")") +
           graphicStyle(
               "hatch",
               R"(svg:stroke-width="0.03cm" svg:stroke-color="#000000" draw:fill="hatch" draw:fill-hatch-name="h1" draw:fill-hatch-solid="false")") +
           graphicStyle(
               "dash",
               R"(draw:stroke="dash" draw:stroke-dash="d1" svg:stroke-width="0.05cm" svg:stroke-color="#0000aa" draw:marker-end="Arrow" draw:marker-end-width="0.4cm")") +
           graphicStyle("frame", R"(svg:stroke-width="0.08cm" svg:stroke-color="#005500" draw:fill="none")") +
           graphicStyle("grad", R"(draw:stroke="none" draw:fill="gradient" draw:fill-gradient-name="g1")") +
           graphicStyle(
               "radial",
               R"(svg:stroke-width="0.02cm" svg:stroke-color="#000000" draw:fill="gradient" draw:fill-gradient-name="g2")") +
           graphicStyle(
               "transp",
               R"(draw:stroke="none" draw:fill="solid" draw:fill-color="#00aa00" draw:opacity="50%")") +
           graphicStyle("pic", R"(draw:stroke="none" draw:fill="none")");
}

// Lines, outlines, fills and hatches; the star and the lightning bolt keep
// wide black outlines.
std::string shapes() {
    // Ten corners in a square of 21600 units, starting at the top tip. Z closes the outline, so
    // that the last corner gets a mitred join too, and N ends the subpath. Drawn 3 cm wide, 7200
    // units make a centimetre, and the 0.2 cm outline is 1440 units wide.
    const char *star = "M 10797 0 L 8278 8256 0 8256 6722 13405 4198 21600 10797 16580 17401 21600 14878 13405 "
                       "21600 8256 13321 8256 10797 0 Z N";
    // Eleven corners in the same square of units, but the shape is 3 cm by 3.5 cm, so the bolt is
    // stretched slightly in height.
    const char *bolt = "M 8458 0 L 0 3923 7564 8416 4993 9720 12197 13904 9987 14934 21600 21600 14768 12911 "
                       "16558 12016 11030 6840 12831 6120 8458 0 Z N";
    // Three rows of shapes, starting near y = 1, 4.5 and 8.5 cm. The path and the polygons have
    // view boxes of 1000 units a centimetre, so their coordinates scale evenly. In the path, S
    // mirrors the previous control point about the joint: (2500, 0) about (3500, 1500) gives
    // (4500, 3000), which keeps the curve smooth there. The polygon is closed and has a notch at
    // (1500, 2000); the polyline stays open.
    const std::string body =
        std::string(
            R"(<draw:rect draw:style-name="thick" svg:x="1cm" svg:y="1cm" svg:width="4cm" svg:height="2.5cm"/>
<draw:ellipse draw:style-name="thin" svg:x="6cm" svg:y="1cm" svg:width="3cm" svg:height="2.5cm"/>
<draw:custom-shape draw:style-name="thick" svg:x="10cm" svg:y="0.8cm" svg:width="3cm" svg:height="3cm"><draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:enhanced-path=")") +
        star + R"("/></draw:custom-shape>
<draw:custom-shape draw:style-name="thick" svg:x="14cm" svg:y="0.8cm" svg:width="3cm" svg:height="3.5cm"><draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:enhanced-path=")" +
        bolt + R"("/></draw:custom-shape>
<draw:ellipse draw:style-name="hatch" svg:x="1cm" svg:y="4.5cm" svg:width="3.5cm" svg:height="3cm"/>
<draw:rect draw:style-name="frame" svg:x="5.5cm" svg:y="4.5cm" svg:width="4cm" svg:height="3cm" draw:corner-radius="0.6cm"/>
<draw:line draw:style-name="dash" svg:x1="10.5cm" svg:y1="5cm" svg:x2="16.5cm" svg:y2="7.5cm"/>
<draw:path draw:style-name="round" svg:x="1cm" svg:y="8.5cm" svg:width="7cm" svg:height="3cm" svg:viewBox="0 0 7000 3000" svg:d="M0 3000 C 1000 0 2500 0 3500 1500 S 6000 3000 7000 0"/>
<draw:polygon draw:style-name="thin" svg:x="9cm" svg:y="8.5cm" svg:width="3cm" svg:height="3cm" svg:viewBox="0 0 3000 3000" draw:points="0,3000 1500,0 3000,3000 1500,2000"/>
<draw:polyline draw:style-name="frame" svg:x="13cm" svg:y="8.5cm" svg:width="4cm" svg:height="3cm" svg:viewBox="0 0 4000 3000" draw:points="0,3000 1000,0 2000,2500 3000,500 4000,3000"/>)";
    return drawing(18, 12, FILL_STYLES, shapeStyles(), body);
}

// Gradients and a transparent shape (LibreOffice's reader draws the
// metafile's EMF+ version of that one, half transparent).
std::string gradients() {
    // The raw string needs the ~ delimiter because the transform contains a bracket followed by a
    // quote, which would end a plain one. The first rectangle has no x or y: its transform turns
    // it by 0.3 radians, about 17 degrees, and then moves it. Later shapes lie on top, so the half
    // transparent rectangle must follow the blue one it partly covers, over x 3 to 5.5 cm and y 6
    // to 7.5 cm.
    const std::string body =
        R"~(<draw:rect draw:style-name="grad" svg:width="5cm" svg:height="3.5cm" draw:transform="rotate(0.3) translate(1cm 2.5cm)"/>
<draw:ellipse draw:style-name="radial" svg:x="7cm" svg:y="0.5cm" svg:width="4cm" svg:height="4cm"/>
<draw:rect draw:style-name="thin" svg:x="1.5cm" svg:y="6cm" svg:width="4cm" svg:height="2cm"/>
<draw:rect draw:style-name="transp" svg:x="3cm" svg:y="5cm" svg:width="4cm" svg:height="2.5cm"/>)~";
    return drawing(12, 9, FILL_STYLES, shapeStyles(), body);
}

// A 16 x 12 RGB picture: a colour ramp with a dark diagonal.
std::vector<uint8_t> rampPng() {
    const int w = 16, h = 12;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer arithmetic, multiplying before dividing: for y = 5 the centre is 5 * 16 / 12
            // = 6, so x = 5, 6 and 7 are dark. Dividing w by h first would give 1 and a wrong
            // slope.
            const bool line = std::abs(x - y * w / h) <= 1;
            // Bytes go in red, green, blue order to match PNG_FORMAT_RGB. Red runs from 0 at the
            // left to 255 at x = 15, green likewise from top to bottom.
            rgb.push_back(line ? 20 : static_cast<uint8_t>(x * 255 / (w - 1)));
            rgb.push_back(line ? 20 : static_cast<uint8_t>(y * 255 / (h - 1)));
            rgb.push_back(line ? 60 : 128);
        }
    // libpng's simplified interface expects the structure zeroed and its version set before use.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer this call just works out the size needed. The row stride of 0 stands for
    // tightly packed rows, here 48 bytes, which is how rgb was filled.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
    // The second call sets size to the bytes actually written, so the vector is cut to that and no
    // spare bytes follow the PNG.
    out.resize(size);
    return out;
}

std::string pictures() {
    // The picture is encoded once, and the same base64 text is embedded in all three frames.
    const std::string data = base64(rampPng());
    // The argument is the frame's raw geometry attributes, so a caller can place it by x and y or
    // by a transform.
    auto frame = [&](const std::string &where) {
        return R"(<draw:frame draw:style-name="pic" )" + where +
               R"(><draw:image draw:mime-type="image/png"><office:binary-data>)" + data +
               "</office:binary-data></draw:image></draw:frame>\n";
    };
    // The frames measure 6 x 4.5, 2 x 1.5 and 4 x 3 cm, all 4:3 like the 16 x 12 pixels, so the
    // picture is scaled without distortion. The third is turned by 0.5 radians, about 29 degrees,
    // and the rectangle comes last and so lies on top.
    const std::string body =
        frame(R"(svg:x="0.5cm" svg:y="0.5cm" svg:width="6cm" svg:height="4.5cm")") +
        frame(R"(svg:x="7.5cm" svg:y="1cm" svg:width="2cm" svg:height="1.5cm")") +
        frame(R"~(svg:width="4cm" svg:height="3cm" draw:transform="rotate(0.5) translate(8cm 6cm)")~") +
        R"(<draw:rect draw:style-name="frame" svg:x="0.5cm" svg:y="5.5cm" svg:width="6cm" svg:height="1cm"/>)";
    return drawing(13, 8, FILL_STYLES, shapeStyles(), body);
}

std::string latinText() {
    // The names used in the spans below must match these. Bold, italic and underline go through
    // the extra argument, which needs the empty Asian face in front of it.
    const std::string styles =
        textStyle("T8", 8, "Liberation Sans") + textStyle("T12", 12, "Liberation Sans") +
        textStyle("T24", 24, "Liberation Serif") + textStyle("T40", 40, "Liberation Sans") +
        textStyle("TB", 16, "Liberation Sans", "", R"(fo:font-weight="bold")") +
        textStyle("TI", 16, "Liberation Serif", "", R"(fo:font-style="italic")") +
        textStyle(
            "TU", 16, "Liberation Sans", "",
            R"(style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color")");
    // Turned lines pivot on their top left corner, so they need room on the side they run to: 90
    // goes up from (12, 9.5), 180 goes left from (15, 3), 270 goes down from (16, 4), and -15
    // slopes downwards to the right.
    const std::string body =
        textAt(0.5, 0.5, "T8", "Small print 8 pt, the quick brown fox") +
        textAt(0.5, 1.2, "T12", "Twelve point body text 0123456789") +
        textAt(0.5, 2.2, "T24", "Serif 24 point") + textAt(0.5, 3.6, "T40", "Big 40") +
        textAt(0.5, 6, "TB", "Bold sixteen") + textAt(0.5, 7, "TI", "Italic serif") +
        textAt(0.5, 8, "TU", "Underlined words") + textAt(9, 9, "T12", "Rotated thirty", 30) +
        textAt(12, 9.5, "T12", "Up ninety", 90) + textAt(15, 3, "T12", "Upside down", 180) +
        textAt(16, 4, "T12", "Down 270", 270) + textAt(9, 5, "T24", "Tilt -15", -15);
    return drawing(18, 11, "", styles, body);
}

std::string japaneseText() {
    // Each style names two faces, so a mixed line such as the last one takes Liberation Sans for
    // its Latin letters and the Japanese face for the kana and kanji. The literals go out as they
    // are under an XML header that declares UTF-8, so this source has to be compiled with UTF-8
    // strings.
    const std::string styles = textStyle("J10", 10, "Liberation Sans", "IPAGothic") +
                               textStyle("J16", 16, "Liberation Sans", "IPAMincho") +
                               textStyle("J28", 28, "Liberation Sans", "IPAGothic") +
                               textStyle("J44", 44, "Liberation Sans", "IPAPMincho");
    const std::string body = textAt(0.5, 0.5, "J10", "請求書 合計金額 ￥12,345 (税込)") +
                             textAt(0.5, 1.5, "J16", "東京都千代田区丸の内一丁目") +
                             textAt(0.5, 3, "J28", "日本語の見出し") + textAt(0.5, 5, "J44", "漢字かな") +
                             textAt(11, 9, "J16", "斜めの文字列", 45) + textAt(14.5, 9.5, "J16", "縦向き", 90) +
                             textAt(2, 9.5, "J10", "小さい文字 ABC あいう");
    return drawing(17, 10.5, "", styles, body);
}

// A chart object of a chart class with a title, four categories and two
// series; x axis labels turned by `labelDegrees`.
std::string chart(const std::string &chartClass, const std::string &title, int labelDegrees) {
    // Row 1 holds the series names and column A the categories; B2 to B5 and C2 to C5 hold the
    // values. The series, the categories and the plot area address these cells by range, so adding
    // a row or column means changing those ranges as well.
    const std::string table = R"(<table:table table:name="local-table">
<table:table-header-columns><table:table-column/></table:table-header-columns>
<table:table-columns><table:table-column table:number-columns-repeated="2"/></table:table-columns>
<table:table-header-rows><table:table-row><table:table-cell><text:p/></table:table-cell><table:table-cell office:value-type="string"><text:p>東京</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Osaka</text:p></table:table-cell></table:table-row></table:table-header-rows>
<table:table-rows>
<table:table-row><table:table-cell office:value-type="string"><text:p>Q1 first</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="10"><text:p>10</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>Q2 second</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="14"><text:p>14</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="9"><text:p>9</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>Q3 third</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="8"><text:p>8</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="12"><text:p>12</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>Q4 fourth</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="16"><text:p>16</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="11"><text:p>11</text:p></table:table-cell></table:table-row>
</table:table-rows></table:table>)";
    // Both series repeat the class of the whole chart. Their values come from rows 2 to 5 of their
    // column and their legend names from row 1.
    const std::string series =
        R"(<chart:series chart:class=")" + chartClass +
        R"(" chart:values-cell-range-address="local-table.$B$2:.$B$5" chart:label-cell-address="local-table.$B$1"/>)" +
        R"(<chart:series chart:class=")" + chartClass +
        R"(" chart:values-cell-range-address="local-table.$C$2:.$C$5" chart:label-cell-address="local-table.$C$1"/>)";
    // A complete chart document sits inside the draw:object, with its own automatic styles, so
    // "title" and "xaxis" are looked up there and not in the drawing. The rotation angle is
    // written in whole degrees, unlike the radians in textAt(). The size of 15 x 9 cm stands on
    // both the frame and the chart and should be kept equal.
    const std::string body =
        R"(<draw:frame svg:x="0.5cm" svg:y="0.5cm" svg:width="15cm" svg:height="9cm"><draw:object>
<office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.3">
<office:automatic-styles>
<style:style style:name="title" style:family="chart"><style:text-properties fo:font-size="16pt"/></style:style>
<style:style style:name="xaxis" style:family="chart"><style:chart-properties chart:display-label="true" style:rotation-angle=")" +
        std::to_string(labelDegrees) + R"("/><style:text-properties fo:font-size="9pt"/></style:style>
</office:automatic-styles>
<office:body><office:chart>
<chart:chart svg:width="15cm" svg:height="9cm" chart:class=")" +
        chartClass + R"(">
<chart:title chart:style-name="title"><text:p>)" +
        title + R"(</text:p></chart:title>
<chart:legend chart:legend-position="end"/>
<chart:plot-area table:cell-range-address="local-table.$A$1:.$C$5" chart:data-source-has-labels="both">
<chart:axis chart:dimension="x" chart:name="primary-x" chart:style-name="xaxis"><chart:categories table:cell-range-address="local-table.$A$2:.$A$5"/></chart:axis>
<chart:axis chart:dimension="y" chart:name="primary-y"><chart:grid chart:class="major"/></chart:axis>
)" + series +
        R"(
</chart:plot-area>
)" + table +
        R"(
</chart:chart></office:chart></office:body></office:document>
</draw:object></draw:frame>)";
    // The page leaves 0.5 cm around the 15 x 9 cm frame. No styles are passed, as the chart brings
    // its own.
    return drawing(16, 10, "", "", body);
}

} // namespace

// Documents are put together afresh on each call. The three charts share one table and differ in
// class, title and label angle, so a change to chart() affects all three.
std::vector<std::pair<std::string, std::string>> libreOfficeDocuments() {
    return {
        {"shapes", shapes()},
        {"gradients", gradients()},
        {"pictures", pictures()},
        {"text-latin", latinText()},
        {"text-japanese", japaneseText()},
        {"chart-bar", chart("chart:bar", "売上 Sales 2024", 45)},
        {"chart-line", chart("chart:line", "Monthly 月次", 90)},
        {"chart-pie", chart("chart:circle", "Share 構成比", 0)},
    };
}

} // namespace emfcorpus
