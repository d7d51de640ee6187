// Page content streams: shapes and paths in PDF_DEVICE_UNIT, painting by the
// fill kind, hatch patterns and the drawing state, each state operator written
// only when it changes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/byte_packing.h"
#include "core/fill_codes.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_number_format.h"

namespace pdf {
namespace {

struct Rgb {
    int32_t r, g, b;
};

// The lowest byte is red, the next green, the third blue, and the top byte is dropped: 0x00FF8000
// gives r 0, g 128, b 255. Each part is therefore 0 to 255, which leaves -1 free to mark an
// unknown colour in the caches.
Rgb splitColour(uint32_t colour) {
    return {static_cast<int32_t>(colour & 0xFF), static_cast<int32_t>((colour >> 8) & 0xFF),
            static_cast<int32_t>((colour >> 16) & 0xFF)};
}

constexpr double kPi = 3.14159265358979323846;

// Only the direction of the offset matters: 0 (or 360) straight below the
// centre, 90 to the right, 180 above, 270 to the left.
double arcEndAngle(double dx, double dy) {
    // A point on the centre has no direction, so it is given a fixed one. The two tests after it
    // take the axes out before the division by dx.
    if (dx == 0 && dy == 0) return 90;
    if (dx == 0) return dy > 0 ? 360 : 180;
    if (dy == 0) return dx > 0 ? 90 : 270;
    // atan covers only half a turn, so the sign of dx, then of dy, picks the quadrant. With y
    // growing downwards, dx 1 and dy 1 give d 45, then 450 - 45 = 405, brought back to 45: below
    // and to the right.
    double d = std::atan(dy / dx) * 180 / kPi;
    if (dx < 0) d += 180;
    else if (dy < 0) d += 360;
    double angle = 450 - d;
    if (angle > 360) angle -= 360;
    return angle;
}

// Reduces a caller's fill code to the kinds paintPath can draw. Negative codes and those up to 11
// are already such kinds and pass unchanged.
int32_t foldFillCode(int32_t code) {
    if (code < 0 || code <= 11) return code;
    // Codes above the plain brushes fold as on every hatching device.
    if (code > FILL_PLAIN_LAST) return pdfFillCode(code);
    switch (code) {
    case 12:
    case 13:
    case 32: return 9;
    case 14:
    case 15:
    case 33: return 8;
    case 16:
    case 17:
    case 20:
    case 21:
    case 22:
    case 23:
    case 35:
    case 38:
    case 39: return 10;
    case 18:
    case 19:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 34:
    case 36: return 11;
    case 30: return 7;
    case 31: return 6;
    case 37: return 3;
    default: return 11;
    }
}

} // namespace

// ---- coordinates ----

void PdfDocument::formatDeviceY(int32_t y, char *out) const { formatNumber3(pageHeight_ - y * 0.5, out); }
// Device y grows downwards and PDF y upwards, so the value is taken from the page height. Here y
// counts hundredths of a half-point unit: 20000 lies 100 points below the top edge.
void PdfDocument::formatDeviceY100(int32_t y, char *out) const { formatNumber3(pageHeight_ - y / 200.0, out); }
void PdfDocument::formatDeviceY1000(int32_t y, char *out) const {
    formatNumber4(pageHeight_ - y / 2000.0, out);
}

namespace {
// Copies format into out with its two "%s" replaced by first and second.
void appendFormatted(std::string &out, const char *format, const char *first, const char *second) {
    // Only the first two "%s" are replaced. A "%" at the very end is copied as it is, since p[1]
    // then reads the terminating zero.
    const char *values[2] = {first, second};
    int next = 0;
    for (const char *p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && next < 2) {
            out.append(values[next++]);
            ++p;
        } else {
            out.push_back(*p);
        }
    }
}
} // namespace

// format holds two "%s" for the converted x and y.
void PdfDocument::appendPoint(const char *format, int32_t x, int32_t y) {
    // The point goes to path_, not to the page content. Nothing of it is written until paintPath
    // or strokePath copies the path out, so state operators can still be written ahead of the
    // whole path.
    char xs[kNumber3Size], ys[kNumber3Size];
    formatDeviceX(x, xs);
    formatDeviceY(y, ys);
    appendFormatted(path_, format, xs, ys);
}

// A point of real device coordinates, rounded to a whole unit first.
void PdfDocument::appendPathPoint(const char *format, double x, double y) {
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined. Adding 0.5 and cutting the fraction turns 10.5 into 11.
    auto unit = [](double v) { return static_cast<int32_t>(std::clamp(v + 0.5, -2147483648.0, 2147483647.0)); };
    appendPoint(format, unit(x), unit(y));
}

// ---- content buffer ----

void PdfDocument::appendContent(std::string_view text) { content_.append(text); }

// The count sets the length, so zero bytes inside the data are kept. A null pointer or a count of
// zero or less adds nothing.
void PdfDocument::appendContentBytes(const uint8_t *bytes, int32_t count) {
    if (bytes && count > 0) content_.append(reinterpret_cast<const char *>(bytes), static_cast<size_t>(count));
}

// Starts a content stream with a known graphics state. The "q" written here is closed by the last
// "Q" of endPageContent. Colours, width and dash go through the cached setters, so the caches
// agree with the stream from the start; a value already in a cache is not written again.
int32_t PdfDocument::beginPageContent() {
    int32_t number = newObject();
    if (number < 0) return 0;
    currentContent_ = number;
    if (!pages_.empty()) pages_.back().addContent(number);
    appendContent("q\r\n0 Tr\r\n");
    writeStrokeColor(pen_.r, pen_.g, pen_.b);
    writeFillColor(pen_.r, pen_.g, pen_.b, true);
    appendContent("0 Ts 0 j 2 J\r\n");
    // The width is in hundredths of a unit, so this is a line one unit wide. It precedes the dash
    // style because writeDash works from the cached width.
    setLineWidth(100);
    setDashStyle(0);
    return 0;
}

// Finishes the stream that beginPageContent started: closes the open states, packs the text,
// encrypts it under the object's own number and stores it in that object. With no content, or no
// object to hold it, nothing is written.
int32_t PdfDocument::endPageContent() {
    if (content_.empty()) return 0;
    PdfObject *object = objectAt(currentContent_);
    if (!object) return 0;
    // Balance a clip left open and the page's opening "q" so the page
    // leaves the graphics state stack as it found it.
    endClip();
    // This must come after endClip, as each "Q" undoes the latest "q" and the clip's lies inside
    // the page's.
    appendContent("Q\r\n");
    const auto length = static_cast<int32_t>(content_.size());
    std::string packed;
    packed.resize(static_cast<size_t>(deflateBufferCapacity(length)));
    // A result of zero or less means the text could not be packed, and the branch below then
    // stores it without a Filter entry.
    int32_t packedLength = deflateBuffer(length, reinterpret_cast<const uint8_t *>(content_.data()),
                                         reinterpret_cast<uint8_t *>(packed.data()));
    char head[96];
    if (packedLength > 0) {
        packed.resize(static_cast<size_t>(packedLength));
        // Encryption follows compression because a reader undoes them the other way round,
        // decrypting the stream before it applies the filter.
        encryptBytes(currentContent_, packed);
        std::snprintf(head, sizeof head, "<<\r\n/Filter /FlateDecode\r\n/Length %d\r\n>>\r\nstream\r\n",
                      packedLength);
        object->append(head);
        object->append(packed);
    } else {
        // Kept as it is rather than lost when the compressor fails.
        encryptBytes(currentContent_, content_);
        std::snprintf(head, sizeof head, "<<\r\n/Length %d\r\n>>\r\nstream\r\n", length);
        object->append(head);
        object->append(content_);
    }
    // The line break before endstream is not part of the data and is not counted in Length.
    object->append("\r\nendstream\r\n");
    object->close();
    content_.clear();
    content_.shrink_to_fit();
    // What is written from now on opens the next page's content.
    pageOpen_ = false;
    return 0;
}

// ---- paths and shapes ----

int32_t PdfDocument::moveTo(int32_t x, int32_t y) {
    appendPoint("%s %s m ", x, y);
    return 0;
}

int32_t PdfDocument::lineTo(int32_t x, int32_t y) {
    appendPoint("%s %s l ", x, y);
    return 0;
}

// Writes the collected path filled by the current fill kind and outlined unless the pen is the
// null pen, then empties it. The surrounding "q" and "Q" confine the colours set here to this one
// shape. Colours are written before the path because PDF allows no colour operator between
// building a path and painting it. A kind that fits no branch draws nothing, but its path is still
// dropped.
int32_t PdfDocument::paintPath() {
    const int32_t kind = fillKind_;
    const bool nullPen = penStyleCache_ == kNullPenStyle;
    char r[kNumber3Size], g[kNumber3Size], b[kNumber3Size], text[96];
    appendContent("q\r\n");
    if (kind >= kFirstHatchKind && kind <= kLastHatchKind) {
        // A painted hatch always names a pattern the page lists, even when the
        // fill kind was chosen before the page existed.
        usePattern(kind);
        // Mode 2 is opaque: the shape is first filled with the background colour, and the hatch is
        // then painted over it from a second copy of the same path. In mode 1 whatever lies
        // beneath shows between the hatch lines.
        if (backgroundMode_ == 2) {
            writeFillColor(background_.r, background_.g, background_.b, false);
            appendContent(path_);
            appendContent("f\r\n");
        }
        formatColorComponent(pen_.r, r);
        formatColorComponent(pen_.g, g);
        formatColorComponent(pen_.b, b);
        // The pattern cell has no colour of its own, so the pen colour is passed as three
        // components ahead of the pattern name. "B" fills and strokes, while "f" leaves the
        // outline out for the null pen.
        std::snprintf(text, sizeof text, "/Cs5 cs\r\n%s %s %s /P%d scn\r\n", r, g, b, kind);
        appendContent(text);
        appendContent(path_);
        appendContent(nullPen ? "f\r\n" : "B\r\n");
    } else if (kind == kFillNone) {
        appendContent(path_);
        // "n" ends the path without marking the page; a path left unended would run into the
        // operators that follow.
        appendContent(nullPen ? "n\r\n" : "S\r\n");
    } else if (kind >= 1 && kind <= 5) {
        static constexpr int32_t kGreys[] = {0, 64, 128, 192, 255};
        // Kind 1 keeps the fill colour already in force. Kinds 2 to 5 set a grey of their own,
        // kind 3 for example 128 in all three components.
        if (kind >= 2) writeFillColor(kGreys[kind - 1], kGreys[kind - 1], kGreys[kind - 1], false);
        appendContent(path_);
        appendContent(nullPen ? "f\r\n" : "B\r\n");
    }
    appendContent("Q\r\n");
    clearPath();
    return 0;
}

// Strokes the collected path with the state in force, whatever the fill kind, and empties it.
int32_t PdfDocument::strokePath() {
    appendContent(path_);
    // The null pen strokes nothing: the path is only ended.
    appendContent(penStyleCache_ == kNullPenStyle ? " n\r\n" : " S\r\n");
    clearPath();
    return 0;
}

// Limits drawing to a box until endClip. Only one clip exists at a time, as clipSaved_ holds a
// single set of caches, so an open one is closed first. That also has to happen before the caches
// are saved, or they would describe the state inside the old clip.
int32_t PdfDocument::beginClip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!contentOpen()) return -1;
    endClip();
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    clipSaved_ = SavedCaches{lineWidthCache_, penStyleCache_, capCache_,    joinCache_,
                             fillCache_,      strokeCache_,   currentFont_, lastEmittedSize_};
    char x[kNumber3Size], y[kNumber3Size], w[kNumber3Size], h[kNumber3Size], text[96];
    formatDeviceX(left, x);
    // The rectangle starts at its bottom edge because PDF heights grow upwards. For top 100 and
    // bottom 300, y is the page height less 150 and h is 100.
    formatDeviceY(bottom, y);
    // The subtraction is done in double, since corners far apart would overflow int32_t.
    formatNumber3((static_cast<double>(right) - left) * 0.5, w);
    formatNumber3((static_cast<double>(bottom) - top) * 0.5, h);
    // "W" makes the path the clip and "n" ends it unpainted, so the box itself leaves no mark.
    std::snprintf(text, sizeof text, "q\r\n%s %s %s %s re W n\r\n", x, y, w, h);
    appendContent(text);
    return 0;
}

// Closes the clip and does nothing if none is open, so callers need not check first.
int32_t PdfDocument::endClip() {
    if (!clipSaved_) return 0;
    const SavedCaches saved = *clipSaved_;
    clipSaved_.reset();
    appendContent("Q\r\n");
    // "Q" takes the reader back to the state before the clip, and the caches must go back with it.
    // If the width was 100 outside and 300 inside, a cache left at 300 would make a later
    // setLineWidth(300) write nothing while the reader draws at 100.
    lineWidthCache_ = saved.lineWidth;
    penStyleCache_ = saved.penStyle;
    capCache_ = saved.cap;
    joinCache_ = saved.join;
    fillCache_ = saved.fill;
    strokeCache_ = saved.stroke;
    // A font chosen inside is chosen again outside.
    if (currentFont_ > 0 && (currentFont_ != saved.font || lastEmittedSize_ != saved.fontSize))
        writeFontSelection(currentFont_, lastEmittedSize_);
    return 0;
}

int32_t PdfDocument::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return rectangleIn(RectangleUnit::Unit, left, top, right, bottom);
}

int32_t PdfDocument::rectangle100(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return rectangleIn(RectangleUnit::Hundredth, left, top, right, bottom);
}

int32_t PdfDocument::rectangle1000(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return rectangleIn(RectangleUnit::Thousandth, left, top, right, bottom);
}

// Corner and size with three decimals; thousandths of a unit with four, the
// box narrowed by 14 thousandths.
int32_t PdfDocument::rectangleIn(RectangleUnit unit, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Sorting the corners makes width zero or more and height zero or less. The rectangle then
    // starts at the top left and its negative height takes it down the page.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    constexpr int size = std::max(kNumber3Size, kNumber4Size);
    char x[size], y[size], w[size], h[size], text[96];
    // For thousandths, a box 2014 by 2014 becomes (2014 - 14) / 2000 = 1.0000 wide and (-2014 +
    // 14) / 2000 = -1.0000 high. The 14 is added to the height because the height is negative.
    const double width = static_cast<double>(right) - left, height = static_cast<double>(top) - bottom;
    switch (unit) {
    case RectangleUnit::Unit:
        formatDeviceX(left, x);
        formatDeviceY(top, y);
        formatNumber3(width * 0.5, w);
        formatNumber3(height * 0.5, h);
        break;
    case RectangleUnit::Hundredth:
        formatDeviceX100(left, x);
        formatDeviceY100(top, y);
        formatNumber3(width / 200.0, w);
        formatNumber3(height / 200.0, h);
        break;
    case RectangleUnit::Thousandth:
        formatDeviceX1000(left, x);
        formatDeviceY1000(top, y);
        formatNumber4((width - 14) / 2000.0, w);
        formatNumber4((height + 14) / 2000.0, h);
        break;
    }
    std::snprintf(text, sizeof text, "%s %s %s %s re\r\n", x, y, w, h);
    // Points left from earlier calls are dropped so that the rectangle is painted alone.
    clearPath();
    appendPath(text);
    return paintPath();
}

int32_t PdfDocument::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Centre and control offsets in real units: a whole-unit centre or
    // offset visibly flattens or sharpens small ellipses. The control offset
    // is the usual quarter-circle ratio of the half axis.
    constexpr double kControlRatio = 0.5523;
    const double l = left, t = top, r = right, b = bottom;
    const double cx = (l + r) / 2, ex = (r - l) / 2 * kControlRatio;
    const double cy = (t + b) / 2, ey = (b - t) / 2 * kControlRatio;
    // Four curves run clockwise from the top centre, each row holding two control points and the
    // end point. For the box 0, 0, 200, 100, ex is 55.23 and ey 27.615, so the first row is
    // (155.23, 0), (200, 22.385), (200, 50).
    const double curves[4][6] = {{cx + ex, t, r, cy - ey, r, cy},
                                 {r, cy + ey, cx + ex, b, cx, b},
                                 {cx - ex, b, l, cy + ey, l, cy},
                                 {l, cy - ey, cx - ex, t, cx, t}};
    char x[kNumber3Size], y[kNumber3Size], text[128];
    formatNumber3(cx * 0.5, x);
    formatNumber3(pageHeight_ - t * 0.5, y);
    std::snprintf(text, sizeof text, "%s %s m\r\n", x, y);
    clearPath();
    appendPath(text);
    for (const auto &c : curves) {
        char n[6][kNumber3Size];
        for (int i = 0; i < 3; ++i) {
            // Halved here directly, as the device formatters shown for y take whole units and
            // would lose the fractions.
            formatNumber3(c[2 * i] * 0.5, n[2 * i]);
            formatNumber3(pageHeight_ - c[2 * i + 1] * 0.5, n[2 * i + 1]);
        }
        std::snprintf(text, sizeof text, "%s %s %s %s %s %s c\r\n", n[0], n[1], n[2], n[3], n[4], n[5]);
        appendPath(text);
    }
    return paintPath();
}

// Draws the arc as short straight lines, one per whole degree. A continueFlag of 1 joins the arc
// to the path already collected and returns without painting, 0 starts a fresh path, and other
// values begin a new subpath in the old one. Kind 1 strokes the open arc, 2 closes it through the
// centre as a pie, 3 closes it straight across as a chord; any other kind leaves the path for a
// later call.
int32_t PdfDocument::arc(int32_t kind, int32_t continueFlag, int32_t left, int32_t top, int32_t right,
                         int32_t bottom, int32_t startX, int32_t startY, int32_t endX, int32_t endY) {
    // The box in either corner order, as on every other output.
    const double rx = std::fabs(static_cast<double>(right) - left) / 2;
    const double ry = std::fabs(static_cast<double>(bottom) - top) / 2;
    const double cx = (static_cast<double>(left) + right) / 2, cy = (static_cast<double>(top) + bottom) / 2;
    // The angles of the ellipse's own parameter at which the radials through
    // the start and end points meet it: the offsets taken in circle terms.
    auto circleTerms = [](double offset, double radius) { return radius > 0 ? offset / radius : offset; };
    // Dividing by the radii turns the ellipse into a circle. In a box 200 by 100, a point 100
    // right of and 50 below the centre becomes (1, 1), which is 45 degrees. A zero radius leaves
    // the offset undivided.
    const double startAngle = arcEndAngle(circleTerms(startX - cx, rx), circleTerms(startY - cy, ry));
    const double endAngle = arcEndAngle(circleTerms(endX - cx, rx), circleTerms(endY - cy, ry));
    auto pointAt = [&](double angle, const char *format) {
        double a = angle * kPi / 180;
        // Sine goes with x and cosine with y because angle 0 points straight down, matching
        // arcEndAngle.
        appendPathPoint(format, cx + rx * std::sin(a), cy + ry * std::cos(a));
    };
    if (continueFlag == 0) clearPath();
    pointAt(startAngle, continueFlag == 1 ? "%s %s l " : "%s %s m ");
    auto k = static_cast<int32_t>(startAngle);
    const auto e = static_cast<int32_t>(endAngle);
    for (int points = 0;;) {
        pointAt(k, "%s %s l ");
        ++points;
        // Direction 2 counts the angle down, which is clockwise on the page; every other value
        // counts up, from the bottom by the right to the top.
        if (arcDirection_ == 2) {
            if (--k < 0) k = 360;
        } else {
            if (++k > 360) k = 0;
        }
        // The test follows the step, so equal start and end degrees give a full turn rather than
        // nothing. From 90 up to 180 the loop writes 90 to 179 and the exact end point follows it.
        // The limit of 360 ends a full turn, where counting both 0 and 360 would need 361 steps to
        // come back.
        if (k == e || points >= 360) break;
    }
    pointAt(endAngle, "%s %s l ");
    if (continueFlag == 1) return 0;
    if (kind == 1) return strokePath();
    if (kind == 2) {
        appendPathPoint("%s %s l ", cx, cy);
        pointAt(startAngle, "%s %s l ");
        return paintPath();
    }
    if (kind == 3) {
        pointAt(startAngle, "%s %s l ");
        return paintPath();
    }
    return 0;
}

// Points are x, y pairs, so the array must hold twice count values. The outline is closed by a
// line back to the first point and painted with the fill kind. The result is 1 even when there is
// nothing to draw.
int32_t PdfDocument::polygon(const int32_t *points, int32_t count) {
    if (!points || count < 1) return 1;
    clearPath();
    appendPoint(" %s %s m ", points[0], points[1]);
    for (size_t i = 1; i < static_cast<size_t>(count); ++i)
        appendPoint(" %s %s l ", points[2 * i], points[2 * i + 1]);
    appendPoint(" %s %s l ", points[0], points[1]);
    paintPath();
    return 1;
}

// Takes pairs as polygon does, but leaves the line open and only strokes it, so the fill kind has
// no effect.
int32_t PdfDocument::polyline(const int32_t *points, int32_t count) {
    if (!points || count < 1) return 1;
    clearPath();
    appendPoint(" %s %s m ", points[0], points[1]);
    for (size_t i = 1; i < static_cast<size_t>(count); ++i)
        appendPoint(" %s %s l ", points[2 * i], points[2 * i + 1]);
    strokePath();
    return 1;
}

// Adds curves to the path without clearing or painting it; the caller finishes with paintPath or
// strokePath. The first point is the start and each curve takes three more, so count should be 3n
// + 1.
int32_t PdfDocument::polyBezier(const int32_t *points, int32_t count) {
    if (!points || count < 1) return 1;
    appendPoint(" %s %s m ", points[0], points[1]);
    for (size_t i = 1; i < static_cast<size_t>(count); ++i) {
        appendPoint(" %s %s ", points[2 * i], points[2 * i + 1]);
        // With 7 points a "c" follows points 3 and 6, closing two curves that share point 3.
        if (i % 3 == 0) appendPath("c\r\n");
    }
    return 1;
}

// Continues from the path's current point, so a start must already be in the path. The single "c"
// at the end takes six numbers, which calls for a count of exactly 3.
int32_t PdfDocument::polyBezierTo(const int32_t *points, int32_t count) {
    if (!points || count < 1) return 1;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        appendPoint(" %s %s ", points[2 * i], points[2 * i + 1]);
    appendPath("c\r\n");
    return 1;
}

// ---- drawing state ----

int32_t PdfDocument::setLineWidth(int32_t width) {
    // A negative width counts as 0, which PDF draws as the thinnest line the device has. The cache
    // changes only while content is open, so a call made too early does not suppress a later
    // write.
    if (width < 0) width = 0;
    if (width != lineWidthCache_ && contentOpen()) {
        lineWidthCache_ = width;
        char w[kNumber3Size];
        formatDeviceX100(width, w);
        appendContent(w);
        appendContent(" w\r\n");
    }
    return 0;
}

// Dash lengths are worked out from the width and cap cached at this moment, and a later change of
// either does not rewrite them. Set width and cap first.
int32_t PdfDocument::setDashStyle(int32_t style) {
    if (style < 0 || style > 5) style = 0;
    if (style != penStyleCache_ && contentOpen()) {
        // The null pen is recorded here like any style although writeDash returns nothing for it.
        // paintPath and strokePath read this cache to leave the stroke out.
        penStyleCache_ = style;
        appendContent(writeDash());
    }
    return 0;
}

std::string PdfDocument::writeDash() const {
    const int32_t style = penStyleCache_;
    if (style == kNullPenStyle) return {};
    if (style == 0) return "[] 0 d\r\n";
    double dash, dot, gap;
    const int32_t w = lineWidthCache_;
    // The width is first cut to whole units: 1000 gives 10 and e = 49 * 15 / 48 = 15.3125.
    // Anything below 100 gives a negative product, raised to 0, and so takes the fixed lengths.
    const double e = w > 0 ? std::max(0.0, (5 * (w / 100) - 1) * 15 / 48.0) : 0;
    if (e <= 0) {
        // Hairlines, and lines too thin for the width rule (which would give
        // zero-length dashes), take the fixed lengths: dash, gap, dot.
        static constexpr double kFixed[5][3] = {
            {0, 0, 0}, {12, 6, 0}, {0, 2.8, 2.8}, {6, 4, 1.6}, {6, 3.6, 1.6}};
        dash = kFixed[style][0];
        gap = kFixed[style][1];
        dot = kFixed[style][2];
    } else if (capCache_ == 2) {
        // Cap code 2 is the butt cap, which adds no length, so the marks are written at full size.
        // For e 15.3125 the dash is 15.3125, and dot and gap are about 5.104.
        dash = e;
        dot = e / 3;
        gap = e / 3;
    } else {
        // Round and square caps lengthen each mark by half the line width at both ends, so dashes
        // are shorter and gaps wider. A dot needs only 0.1, as its caps give it its shape. A cap
        // not chosen yet also comes here, in keeping with the "2 J" that opens a page.
        dash = 2 * e / 3;
        dot = 0.1;
        gap = 2 * e / 3;
    }
    char a[kNumber3Size], b[kNumber3Size], c[kNumber3Size], text[128];
    formatNumber3(dash, a);
    formatNumber3(gap, b);
    formatNumber3(dot, c);
    // Style 1 is dashes, 2 dots, 3 a dash and a dot, and 4 a dash and two dots. A gap follows
    // every mark so the pattern repeats evenly.
    switch (style) {
    case 1: std::snprintf(text, sizeof text, "[%s %s] 0 d\r\n", a, b); break;
    case 2: std::snprintf(text, sizeof text, "[%s %s] 0 d\r\n", c, b); break;
    case 3: std::snprintf(text, sizeof text, "[%s %s %s %s] 0 d\r\n", a, b, c, b); break;
    default: std::snprintf(text, sizeof text, "[%s %s %s %s %s %s] 0 d\r\n", a, b, c, b, c, b); break;
    }
    // An overlong array is dropped whole. This also catches text cut short by the buffer, which
    // would otherwise reach the stream as half an operator.
    if (std::strlen(text) >= 100) return {};
    return text;
}

// The codes are not PDF's own numbers: 0 is round, 1 projecting square and 2 butt, so the table
// translates them. Another code is cached but writes nothing.
int32_t PdfDocument::setLineCap(int32_t cap) {
    if (cap == capCache_) return 0;
    capCache_ = cap;
    static constexpr const char *kCaps[] = {"1 J\r\n", "2 J\r\n", "0 J\r\n"};
    if (cap >= 0 && cap <= 2) appendContent(kCaps[cap]);
    return 0;
}

// Translated like the caps: 0 is round, 1 miter and 2 bevel.
int32_t PdfDocument::setLineJoin(int32_t join) {
    if (join == joinCache_) return 0;
    joinCache_ = join;
    static constexpr const char *kJoins[] = {"1 j\r\n", "0 j\r\n", "2 j\r\n"};
    if (join >= 0 && join <= 2) appendContent(kJoins[join]);
    return 0;
}

void PdfDocument::writeStrokeColor(int32_t r, int32_t g, int32_t b) {
    if (r == strokeCache_.r && g == strokeCache_.g && b == strokeCache_.b) return;
    strokeCache_ = {r, g, b};
    char rs[kNumber3Size], gs[kNumber3Size], bs[kNumber3Size], text[64];
    formatColorComponent(r, rs);
    formatColorComponent(g, gs);
    formatColorComponent(b, bs);
    std::snprintf(text, sizeof text, "%s %s %s RG\r\n", rs, gs, bs);
    appendContent(text);
}

// Pass useCache as false only for a colour set inside a "q" that is about to be closed. The "Q"
// brings the former colour back, so the cache must go on naming that one.
void PdfDocument::writeFillColor(int32_t r, int32_t g, int32_t b, bool useCache) {
    if (useCache) {
        if (r == fillCache_.r && g == fillCache_.g && b == fillCache_.b) return;
        fillCache_ = {r, g, b};
    }
    char rs[kNumber3Size], gs[kNumber3Size], bs[kNumber3Size], text[64];
    formatColorComponent(r, rs);
    formatColorComponent(g, gs);
    formatColorComponent(b, bs);
    std::snprintf(text, sizeof text, "%s %s %s rg\r\n", rs, gs, bs);
    appendContent(text);
}

// One colour for lines, fills and hatches. With no content open it is only remembered in pen_, and
// beginPageContent writes it when the next page starts.
int32_t PdfDocument::setPenColor(uint32_t colour) {
    Rgb c = splitColour(colour);
    pen_ = {c.r, c.g, c.b};
    if (contentOpen()) {
        writeStrokeColor(c.r, c.g, c.b);
        writeFillColor(c.r, c.g, c.b, true);
    }
    return 0;
}

// The colour of fills and hatch lines alone: the stroking colour of the
// pen stays as it was.
int32_t PdfDocument::setBrushColor(uint32_t colour) {
    Rgb c = splitColour(colour);
    // pen_ changes as well because paintPath takes the hatch colour from it. A page begun
    // afterwards therefore opens with this colour for strokes too.
    pen_ = {c.r, c.g, c.b};
    if (contentOpen()) writeFillColor(c.r, c.g, c.b, true);
    return 0;
}

int32_t PdfDocument::setStrokeColor(uint32_t colour) {
    Rgb c = splitColour(colour);
    stroke_ = {c.r, c.g, c.b};
    writeStrokeColor(c.r, c.g, c.b);
    return 0;
}

// Leaves pen_ alone, so hatches keep their colour and the next page does not start with this one.
int32_t PdfDocument::setFillColor(uint32_t colour) {
    Rgb c = splitColour(colour);
    writeFillColor(c.r, c.g, c.b, true);
    return 0;
}

// PDF paints filled text with the same colour as filled shapes, so this also changes the colour of
// a later solid fill.
int32_t PdfDocument::setTextColor(uint32_t colour) {
    Rgb c = splitColour(colour);
    text_ = {c.r, c.g, c.b};
    writeFillColor(c.r, c.g, c.b, true);
    return 0;
}

// Only stored; paintPath uses it beneath a hatch when the background mode is 2.
int32_t PdfDocument::setBackgroundColor(uint32_t colour) {
    Rgb c = splitColour(colour);
    background_ = {c.r, c.g, c.b};
    return 0;
}

// Any mode but 1 and 2 is refused with -1 and the former mode stays.
int32_t PdfDocument::setBackgroundMode(int32_t mode) {
    if (mode != 1 && mode != 2) return -1;
    backgroundMode_ = mode;
    return 0;
}

int32_t PdfDocument::setArcDirection(int32_t direction) {
    arcDirection_ = direction;
    return 0;
}

// ---- fill kinds and hatch patterns ----

int32_t PdfDocument::setFillKind(int32_t fillCode) {
    fillKind_ = foldFillCode(fillCode);
    // With no page yet this adds nothing, which is why paintPath asks for the pattern again before
    // it names it.
    if (fillKind_ >= kFirstHatchKind && fillKind_ <= kLastHatchKind) usePattern(fillKind_);
    return 0;
}

// Lists the pattern on the current page and creates its object on first use. The object is shared
// by all later pages, while each page that uses it needs its own entry. hatchKinds_ and
// hatchNumbers_ run in parallel: the same index belongs to the same hatch.
void PdfDocument::usePattern(int32_t kind) {
    if (pages_.empty()) return;
    for (size_t i = 0; i < hatchKinds_.size(); ++i) {
        if (hatchKinds_[i] == kind) {
            pages_.back().addPattern(kind, hatchNumbers_[i]);
            return;
        }
    }
    try {
        // Room in both lists is secured before the object is made. The two push_back calls then
        // cannot fail, which would leave the lists uneven or an object that no list knows.
        hatchKinds_.reserve(hatchKinds_.size() + 1);
        hatchNumbers_.reserve(hatchNumbers_.size() + 1);
    } catch (const std::bad_alloc &) {
        return;
    }
    int32_t number = makeHatchPattern(kind);
    // Nothing is recorded on failure, so the next use of this kind tries again.
    if (number < 0) return;
    hatchKinds_.push_back(kind);
    hatchNumbers_.push_back(number);
    pages_.back().addPattern(kind, number);
}

// Builds the pattern object for one hatch kind and returns its number, or -1 for a kind outside
// the table. PaintType 2 makes the cell a colourless stencil, to be coloured by the operands
// paintPath gives with it. The tiles repeat at kHatchStep whatever the size of the cell's box.
int32_t PdfDocument::makeHatchPattern(int32_t kind) {
    if (kind < kFirstHatchKind || kind > kLastHatchKind) return -1;
    const HatchCell &cell = kHatchCells[kind - kFirstHatchKind];
    int32_t number = newObject();
    if (number < 0) return -1;
    std::string body = cell.content;
    // Encrypted before the header is written, so that Length counts the bytes actually stored.
    encryptBytes(number, body);
    char text[160];
    std::snprintf(text, sizeof text,
                  "<< /Type /Pattern\r\n/PatternType 1\r\n/PaintType 2\r\n/TilingType 1\r\n"
                  "/BBox [0 0 %d %d]\r\n/XStep %d\r\n/YStep %d\r\n",
                  cell.box, cell.box, kHatchStep, kHatchStep);
    // This is the object newObject has just added. No other object may be created while the
    // reference is in use, as growing the list could move it.
    PdfObject &object = objects_.back();
    object.append(text);
    std::snprintf(text, sizeof text, "/Resources 5 0 R\r\n/Length %d\r\n>>\r\nstream\r\n",
                  static_cast<int32_t>(body.size()));
    object.append(text);
    object.append(body);
    object.append("\r\nendstream\r\n");
    object.close();
    return number;
}

// Makes the caches forget everything, so that the next setters write their operators in full;
// needed whenever a stream starts with an unknown state. An open clip is forgotten without its
// "Q", so call endClip first if that stream is still being written.
void PdfDocument::resetGraphicsCache() {
    clipSaved_.reset();
    lineWidthCache_ = -1;
    penStyleCache_ = -1;
    capCache_ = -1;
    joinCache_ = -1;
    // Red alone is enough: the colour writers compare all three parts, and no real colour has a
    // red of -1.
    fillCache_.r = -1;
    strokeCache_.r = -1;
    currentFace_.clear();
    currentFont_ = -1;
    currentKind_ = -1;
    lastEmittedSize_ = 0;
}

} // namespace pdf
