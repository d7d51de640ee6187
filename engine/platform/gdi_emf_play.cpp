// Plays enhanced metafiles onto any DC: the record loop, the state records
// and PlayEnhMetaFile. See emf_play.h for how coordinates and objects go
// from the metafile to the target.
//
// Metafiles come from anywhere. A record size below 8, not a multiple of 4,
// or running past the end stops playback; every field is checked against
// its record before it is read. Records that are not understood are
// skipped, and so are EMF+ records (comments): a dual metafile plays its
// EMF records.
#include <cmath>
#include <cstring>

#include "platform/emf_play.h"
#include "platform/gdi_internal.h"
#include "platform/win_kernel.h"

namespace win::gdi::emfplay {

namespace {

constexpr size_t MAX_SAVE_DEPTH = 1024;

void saveDc(Player &pl) {
    if (pl.saved.size() >= MAX_SAVE_DEPTH || SaveDC(pl.dc) == 0) return;
    pl.saved.push_back(pl.state);
}

void restoreDc(Player &pl, const Record &r) {
    if (!r.has(12)) return;
    const int32_t level = r.i32(8);
    // Only relative levels inside the metafile's own saves: the caller's
    // states below them stay untouched.
    if (level >= 0 || -static_cast<int64_t>(level) > static_cast<int64_t>(pl.saved.size())) return;
    if (!RestoreDC(pl.dc, level)) return;
    const size_t keep = pl.saved.size() - static_cast<size_t>(-static_cast<int64_t>(level));
    pl.state = pl.saved[keep];
    pl.saved.resize(keep);
    updateTransform(pl);
    // The DC's clip came back with its state; the metafile's view of it too.
    applyClip(pl);
}

void scaleExtent(Player &pl, const Record &r, bool viewport) {
    if (!r.has(emf::SCALE_Y_DENOM + 4)) return;
    const double xn = r.i32(emf::SCALE_X_NUM), xd = r.i32(emf::SCALE_X_DENOM);
    const double yn = r.i32(emf::SCALE_Y_NUM), yd = r.i32(emf::SCALE_Y_DENOM);
    if (xd == 0 || yd == 0) return;
    const Mapping &m = pl.state.map;
    if (viewport) setViewportExt(pl, m.viewportExtX * xn / xd, m.viewportExtY * yn / yd);
    else setWindowExt(pl, m.windowExtX * xn / xd, m.windowExtY * yn / yd);
}

void setMiterLimit(Player &pl, const Record &r) {
    if (!r.has(emf::PARAM + 4)) return;
    // Written as a FLOAT by most, as an integer by some.
    double limit = r.f32(emf::PARAM);
    if (!(limit >= 1 && limit <= 1e6)) limit = r.u32(emf::PARAM);
    if (limit >= 1 && limit <= 1e6) SetMiterLimit(pl.dc, static_cast<FLOAT>(limit), nullptr);
}

// Plays one record; false ends the playback.
bool playRecord(Player &pl, const Record &r, uint32_t type) {
    auto param = [&](uint32_t bytes) { return r.has(emf::PARAM + bytes); };
    auto mode = [&] { return static_cast<int>(r.u32(emf::PARAM)); };
    Mapping &m = pl.state.map;
    switch (type) {
    case emf::EOF_RECORD: return false;
    case emf::POLYBEZIER:
    case emf::POLYGON:
    case emf::POLYLINE:
    case emf::POLYBEZIERTO:
    case emf::POLYLINETO:
    case emf::POLYBEZIER16:
    case emf::POLYGON16:
    case emf::POLYLINE16:
    case emf::POLYBEZIERTO16:
    case emf::POLYLINETO16: playPoly(pl, r, type); break;
    case emf::POLYPOLYLINE:
    case emf::POLYPOLYGON:
    case emf::POLYPOLYLINE16:
    case emf::POLYPOLYGON16: playPolyPoly(pl, r, type); break;
    case emf::POLYDRAW: playPolyDraw(pl, r, false); break;
    case emf::POLYDRAW16: playPolyDraw(pl, r, true); break;
    case emf::SETWINDOWEXTEX:
        if (param(8)) setWindowExt(pl, r.i32(8), r.i32(12));
        break;
    case emf::SETVIEWPORTEXTEX:
        if (param(8)) setViewportExt(pl, r.i32(8), r.i32(12));
        break;
    case emf::SETWINDOWORGEX:
        if (param(8)) {
            m.windowOrgX = r.i32(8);
            m.windowOrgY = r.i32(12);
            updateTransform(pl);
        }
        break;
    case emf::SETVIEWPORTORGEX:
        if (param(8)) {
            m.viewportOrgX = r.i32(8);
            m.viewportOrgY = r.i32(12);
            updateTransform(pl);
        }
        break;
    case emf::SCALEWINDOWEXTEX: scaleExtent(pl, r, false); break;
    case emf::SCALEVIEWPORTEXTEX: scaleExtent(pl, r, true); break;
    case emf::SETMAPMODE:
        if (param(4)) setMapMode(pl, r.u32(8));
        break;
    case emf::SETWORLDTRANSFORM: setWorldTransform(pl, r); break;
    case emf::MODIFYWORLDTRANSFORM: modifyWorldTransform(pl, r); break;
    case emf::SETBRUSHORGEX:
        // The brush origin is in pixels of the reference device.
        if (param(8)) {
            const DPoint p = fromReference(pl, r.i32(8), r.i32(12));
            SetBrushOrgEx(pl.dc, toDevice(p.x), toDevice(p.y), nullptr);
        }
        break;
    case emf::SETBKMODE:
        if (param(4)) SetBkMode(pl.dc, mode());
        break;
    case emf::SETPOLYFILLMODE:
        if (param(4)) SetPolyFillMode(pl.dc, mode());
        break;
    case emf::SETROP2:
        if (param(4)) SetROP2(pl.dc, mode());
        break;
    case emf::SETSTRETCHBLTMODE:
        if (param(4)) SetStretchBltMode(pl.dc, mode());
        break;
    case emf::SETTEXTALIGN:
        if (param(4)) SetTextAlign(pl.dc, r.u32(8));
        break;
    case emf::SETTEXTCOLOR:
        if (param(4)) SetTextColor(pl.dc, r.u32(8));
        break;
    case emf::SETBKCOLOR:
        if (param(4)) SetBkColor(pl.dc, r.u32(8));
        break;
    case emf::SETARCDIRECTION:
        if (param(4)) SetArcDirection(pl.dc, mode());
        break;
    case emf::SETMITERLIMIT: setMiterLimit(pl, r); break;
    case emf::MOVETOEX: playLine(pl, r, true); break;
    case emf::LINETO: playLine(pl, r, false); break;
    case emf::SETPIXELV: playPixel(pl, r); break;
    case emf::INTERSECTCLIPRECT: clipRect(pl, r, false); break;
    case emf::EXCLUDECLIPRECT: clipRect(pl, r, true); break;
    case emf::EXTSELECTCLIPRGN: selectClipRegion(pl, r); break;
    case emf::SELECTCLIPPATH: selectClipPath(pl, r); break;
    case emf::OFFSETCLIPRGN: offsetClip(pl, r); break;
    case emf::SAVEDC: saveDc(pl); break;
    case emf::RESTOREDC: restoreDc(pl, r); break;
    case emf::SELECTOBJECT: selectObject(pl, r); break;
    case emf::DELETEOBJECT: deleteObject(pl, r); break;
    case emf::CREATEPEN: createPen(pl, r); break;
    case emf::EXTCREATEPEN: createExtPen(pl, r); break;
    case emf::CREATEBRUSHINDIRECT: createBrush(pl, r); break;
    case emf::CREATEDIBPATTERNBRUSHPT: createDibBrush(pl, r, false); break;
    case emf::CREATEMONOBRUSH: createDibBrush(pl, r, true); break;
    case emf::EXTCREATEFONTINDIRECTW: createFont(pl, r); break;
    case emf::RECTANGLE:
    case emf::ELLIPSE:
    case emf::ROUNDRECT: playBox(pl, r, type); break;
    case emf::ARC:
    case emf::ARCTO:
    case emf::CHORD:
    case emf::PIE: playArc(pl, r, type); break;
    case emf::ANGLEARC: playAngleArc(pl, r); break;
    case emf::BEGINPATH:
    case emf::ENDPATH:
    case emf::CLOSEFIGURE:
    case emf::ABORTPATH:
    case emf::FLATTENPATH:
    case emf::WIDENPATH:
    case emf::FILLPATH:
    case emf::STROKEPATH:
    case emf::STROKEANDFILLPATH: playPathRecord(pl, type); break;
    case emf::FILLRGN:
    case emf::FRAMERGN:
    case emf::INVERTRGN:
    case emf::PAINTRGN: playRegion(pl, r, type); break;
    case emf::STRETCHDIBITS: playStretchDibits(pl, r); break;
    case emf::SETDIBITSTODEVICE: playSetDibitsToDevice(pl, r); break;
    case emf::BITBLT:
    case emf::STRETCHBLT:
    case emf::ALPHABLEND:
    case emf::TRANSPARENTBLT: playBitBlt(pl, r, type); break;
    case emf::MASKBLT: playMaskBlt(pl, r); break;
    case emf::PLGBLT: playPlgBlt(pl, r); break;
    case emf::GRADIENTFILL: playGradientFill(pl, r); break;
    case emf::EXTTEXTOUTW: playExtTextOut(pl, r, true); break;
    case emf::EXTTEXTOUTA: playExtTextOut(pl, r, false); break;
    case emf::POLYTEXTOUTW: playPolyTextOut(pl, r, true); break;
    case emf::POLYTEXTOUTA: playPolyTextOut(pl, r, false); break;
    default: break; // not drawn here, EMF+ comments among them
    }
    return true;
}

// The reference device and the frame, from the header: the frame (0.01 mm)
// fills the target rectangle; an empty frame falls back on the bounds.
void setUpMapping(Player &pl, const uint8_t *p, const RECT &rect) {
    namespace hd = emf::header;
    const int32_t devX = readI32(p + hd::DEVICE), devY = readI32(p + hd::DEVICE + 4);
    const int32_t mmX = readI32(p + hd::MILLIMETERS), mmY = readI32(p + hd::MILLIMETERS + 4);
    if (devX > 0 && mmX > 0) pl.pixelsPerMmX = static_cast<double>(devX) / mmX;
    if (devY > 0 && mmY > 0) pl.pixelsPerMmY = static_cast<double>(devY) / mmY;
    // The size in micrometres, where the header has it and it agrees with
    // the millimetres, is the finer measure.
    if (readU32(p + 4) >= hd::FULL_SIZE) {
        const int32_t umX = readI32(p + hd::MICROMETERS), umY = readI32(p + hd::MICROMETERS + 4);
        if (devX > 0 && mmX > 0 && umX > 0 && std::fabs(umX / 1000.0 - mmX) <= 1)
            pl.pixelsPerMmX = devX * 1000.0 / umX;
        if (devY > 0 && mmY > 0 && umY > 0 && std::fabs(umY / 1000.0 - mmY) <= 1)
            pl.pixelsPerMmY = devY * 1000.0 / umY;
    }
    pl.devicePxX = devX > 0 && mmX > 0 ? devX : 1000;
    pl.devicePxY = devY > 0 && mmY > 0 ? devY : 1000;
    pl.deviceMmX = pl.devicePxX / pl.pixelsPerMmX;
    pl.deviceMmY = pl.devicePxY / pl.pixelsPerMmY;
    double fl = readI32(p + hd::FRAME) / 100.0 * pl.pixelsPerMmX;
    double ft = readI32(p + hd::FRAME + 4) / 100.0 * pl.pixelsPerMmY;
    double fr = readI32(p + hd::FRAME + 8) / 100.0 * pl.pixelsPerMmX;
    double fb = readI32(p + hd::FRAME + 12) / 100.0 * pl.pixelsPerMmY;
    if (fr <= fl || fb <= ft) {
        fl = readI32(p + hd::BOUNDS);
        ft = readI32(p + hd::BOUNDS + 4);
        fr = readI32(p + hd::BOUNDS + 8) + 1.0;
        fb = readI32(p + hd::BOUNDS + 12) + 1.0;
        if (fr <= fl) fr = fl + 1;
        if (fb <= ft) fb = ft + 1;
    }
    const double sx = (static_cast<double>(rect.right) - rect.left) / (fr - fl);
    const double sy = (static_cast<double>(rect.bottom) - rect.top) / (fb - ft);
    pl.base = Affine{sx, 0, 0, sy, rect.left - fl * sx, rect.top - ft * sy};
    updateTransform(pl);
}

} // namespace

} // namespace win::gdi::emfplay

namespace win {

using namespace gdi;
using namespace gdi::emfplay;

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE emf, const RECT *rect) {
    const EnhMetaFileRecord *mf = findEnhMetaFile(emf);
    DcRecord *target = findDc(dc);
    if (!mf || !target || !rect) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const uint8_t *p = mf->bytes.data();
    const size_t length = mf->bytes.size();
    Player pl;
    pl.dc = dc;
    setUpMapping(pl, p, *rect);
    pl.objects.assign(readU16(p + emf::header::HANDLES), Object{});

    const int baseLevel = SaveDC(dc);
    if (baseLevel == 0) return FALSE;
    target = findDc(dc);
    pl.callerClipped = target->state.clipped;
    pl.callerClip = target->state.clip;
    pl.figureLimit = figureLimit(*target);
    // The metafile's paths are its own; a path the caller is recording waits.
    PathRecord callerPath = std::move(target->path);
    target->path = PathRecord{};
    // A metafile starts from the defaults of a fresh DC, whatever the
    // caller's DC was set to.
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    SetPolyFillMode(dc, ALTERNATE);
    SetMiterLimit(dc, 10, nullptr);
    SetArcDirection(dc, AD_COUNTERCLOCKWISE);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    SetROP2(dc, R2_COPYPEN);
    SetStretchBltMode(dc, BLACKONWHITE);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    pl.state.pen.stock = GetStockObject(BLACK_PEN);
    pl.state.font.stock = GetStockObject(SYSTEM_FONT);
    const POINT origin = devicePoint(pl, 0, 0);
    MoveToEx(dc, origin.x, origin.y, nullptr);

    size_t off = readU32(p + 4); // past the header
    while (off + emf::RECORD_MIN_SIZE <= length) {
        const uint32_t type = readU32(p + off);
        const uint32_t size = readU32(p + off + 4);
        if (size < emf::RECORD_MIN_SIZE || size % 4 != 0 || size > length - off) break;
        if (!playRecord(pl, Record{p + off, size}, type)) break;
        off += size;
    }

    // Back to the caller's state; that deselects the metafile's objects, so
    // they can go.
    RestoreDC(dc, baseLevel);
    if (DcRecord *d = findDc(dc)) d->path = std::move(callerPath);
    releaseObjects(pl);
    return TRUE;
}

} // namespace win
