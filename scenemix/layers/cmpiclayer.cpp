/*
 * Draws a shared picture into the composed frame, with its opacity. setPath and setAlpha put the
 * picture and opacity into m_shown under a lock; paint copies both out, releases the lock and
 * works on its own references. The scaled result stays in m_scaled, which paint alone touches and
 * rebuilds when one of its recorded inputs differs. Signals of the bound item lead to the same
 * setters, through slots.
 */
#include "cmpiclayer.h"

#include "framecanvas.h"
#include "layeritembinding.h"
#include "logger.h"
#include "pubfunc.h"
#include "scenemixtuning.h"
#include "scenepictures.h"
#include "settings.h"

#include "atomicfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <libyuv/planar_functions.h>

#include <algorithm>

namespace {

// The cache copy of a resource picture: the MD5 of the path, then "01".
QString cacheCopyOf(const QString& resourcePath)
{
    // The name depends on the path alone, so a resource maps to the same file each time and a
    // regular file already there is reused without being rewritten.
    const QByteArray digest = QCryptographicHash::hash(resourcePath.toLatin1(), QCryptographicHash::Md5);
    const std::string name = pubfunc::getHashString(digest.constData(), static_cast<int>(digest.size())) + "01";
    const QString file = QString::fromStdWString(pubfunc::getAppCacheDirPath()) + QLatin1Char('/') +
                         QString::fromStdString(name);
    // A link planted at the name is replaced, never followed or written through.
    const QFileInfo existing(file);
    if (!existing.isFile() || existing.isSymLink()) {
        QFile resource(resourcePath);
        const kxplat::AtomicWriteStatus status =
            resource.open(QIODevice::ReadOnly)
                ? kxplat::writeFileAtomically(QFile::encodeName(file).toStdString(), resource.readAll().toStdString())
                : kxplat::AtomicWriteStatus::CannotCreate;
        // ReplacedLink is tested by itself so that a replaced link leaves a line in the log. A
        // resource that cannot be opened arrives here as CannotCreate.
        if (!kxplat::isWritten(status) || status == kxplat::AtomicWriteStatus::ReplacedLink)
            logWarning("CMPicLayer::setPath cache copy of path=%s: %s", qUtf8Printable(resourcePath),
                       kxplat::atomicWriteStatusText(status));
    }
    // The path is returned even after a failed write, so it does not prove that the file exists.
    return file;
}

} // namespace

CMPicLayer::CMPicLayer(ScenePictures& pictures) : m_pictures(pictures) {}

CMPicLayer::~CMPicLayer() = default;

void CMPicLayer::bindItem(LayerItemBinding* item)
{
    CMBasicLayer::bindItem(item);
    QObject* object = item ? item->itemObject() : nullptr;
    if (!object)
        return;
    connect(object, SIGNAL(sigAlphaChanged(int)), this, SLOT(onAlphaChanged(int)), Qt::UniqueConnection);
    connect(object, SIGNAL(sigPicPathChanged(QString)), this, SLOT(onPicChanged(QString)), Qt::UniqueConnection);
}

bool CMPicLayer::save(const QString& prefix, Settings& store) const
{
    store.setValue(QStringLiteral("%1/type").arg(prefix), QString::number(TypePicture));
    store.setValue(QStringLiteral("%1/path").arg(prefix), m_path);
    store.setValue(QStringLiteral("%1/alpha").arg(prefix), QString::number(alpha()));
    store.setValue(QStringLiteral("%1/caneditsize").arg(prefix), m_canEditSize ? QStringLiteral("1") : QStringLiteral("0"));
    return CMBasicLayer::save(prefix, store);
}

void CMPicLayer::setPath(const QString& path)
{
    // Looked up before m_shown is locked, so the composing thread waits for no more than the
    // pointer's move. A null result is stored as well and clears the earlier picture.
    std::shared_ptr<const ScenePicture> picture = m_pictures.picture(path);
    if (!picture)
        logWarning("CMPicLayer::setPath picture not loaded path=%s", qUtf8Printable(path));
    m_shown.lock()->picture = std::move(picture);
    m_path = path;
    // Paths outside ":/theme", other resources included, are kept as they are.
    m_filePath = path.startsWith(QLatin1String(":/theme")) ? cacheCopyOf(path) : path;
}

void CMPicLayer::onPicChanged(QString path)
{
    // Must come before setPath, which overwrites m_path and itself counts no change.
    if (path != m_path)
        noteChange();
    setPath(path);
}

bool CMPicLayer::hasPicture() const
{
    // QSize() is -1 x -1 and counts as empty, so a missing picture needs no test of its own.
    return !pictureSize().isEmpty();
}

QSize CMPicLayer::pictureSize() const
{
    // The copied pointer keeps the picture alive after the lock is released, even if setPath
    // replaces it meanwhile.
    const std::shared_ptr<const ScenePicture> picture = m_shown.lock()->picture;
    return picture ? picture->image().size() : QSize();
}

int CMPicLayer::alpha() const
{
    return m_shown.lock()->alpha;
}

void CMPicLayer::setAlpha(int alpha)
{
    auto shown = m_shown.lock();
    if (shown->alpha != alpha)
        noteChange();
    shown->alpha = alpha;
}

void CMPicLayer::onAlphaChanged(int alpha)
{
    setAlpha(alpha);
}

void CMPicLayer::paint(FrameCanvas& canvas, double sx, double sy)
{
    const std::optional<QRect> placed = placeOnCanvasIfVisible(sx, sy);
    if (!placed)
        return;
    const QRect rect = *placed;
    std::shared_ptr<const ScenePicture> source;
    int alpha = 100;
    {
        // Picture and opacity are taken together, and the lock ends with this block, so scaling
        // never holds up the GUI thread.
        const auto shown = m_shown.lock();
        source = shown->picture;
        alpha = shown->alpha;
    }
    // Shared, not copied; null until it is decoded.
    const QImage picture = source ? source->image() : QImage();
    const QRect visible = rect.intersected(canvas.rect());
    if (picture.isNull() || visible.isEmpty())
        return;
    // RGB32 has no alpha channel, so its opacity is left to drawOpaque; other formats are treated
    // as premultiplied and get it baked into m_scaled.
    const bool opaque = picture.format() == QImage::Format_RGB32;
    // Only the part on the canvas is kept, so a huge rectangle costs no more than the canvas.
    if (m_scaledRect != rect || m_scaledVisible != visible || m_scaledKey != picture.cacheKey() ||
        m_scaledAlpha != alpha || m_scaled.format() != picture.format()) {
        // The buffer is reused while size and format still fit, for example when the layer only
        // moves within the canvas.
        if (m_scaled.size() != visible.size() || m_scaled.format() != picture.format())
            m_scaled = QImage(visible.size(), picture.format());
        // Allocation failed. The recorded inputs stay untouched, so the next paint tries again.
        if (m_scaled.isNull())
            return;
        FrameCanvas scaled(m_scaled);
        // Shifts the whole rectangle into the buffer's coordinates. A 400 x 300 rectangle at
        // (-100, 50) on a 1280 x 720 canvas shows 300 x 300 from (0, 50); it is drawn here at
        // (-100, 0), and its left 100 columns fall outside.
        scaled.drawScaled(rect.translated(-visible.topLeft()), picture, scenemix::tuning::kCanvasScaleFilter);
        // Opacity 50 gives level 127 of 255, negative values count as 0, and 100 or more skips the
        // step. The shading works in place, so it must follow a fresh scaling or it would add up.
        if (!opaque && alpha < 100) {
            // Premultiplied pixels carry the opacity in every channel.
            const uint32_t level = static_cast<uint32_t>(std::max(alpha, 0) * 255 / 100);
            libyuv::ARGBShade(m_scaled.constBits(), static_cast<int>(m_scaled.bytesPerLine()), m_scaled.bits(),
                              static_cast<int>(m_scaled.bytesPerLine()), m_scaled.width(), m_scaled.height(),
                              level << 24 | level << 16 | level << 8 | level);
        }
        // Recorded only once m_scaled is complete, since a match lets later frames skip the work
        // above.
        m_scaledRect = rect;
        m_scaledVisible = visible;
        m_scaledKey = picture.cacheKey();
        m_scaledAlpha = alpha;
    }
    // The premultiplied picture already carries the opacity; passing it again would apply it
    // twice.
    if (opaque)
        canvas.drawOpaque(visible.topLeft(), m_scaled, alpha);
    else
        canvas.drawPremultiplied(visible.topLeft(), m_scaled);
}
