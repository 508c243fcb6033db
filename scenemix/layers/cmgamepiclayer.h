#pragma once
// The game (desktop video) layer. The composition draws the desktop frame
// into its canvas rectangle itself; the layer only keeps geometry, alpha
// and visibility, and while the preview is shown hands a scaled copy of
// each frame to its item.

#include "cmbasiclayer.h"
#include "layerfeeds.h"
#include "previewpicturebox.h"
#include "sigslot.h"

class CMGamepicLayer : public CMBasicLayer, public sigslot::has_slots {
    Q_OBJECT
public:
    // What the composition needs to draw the frame, read once per frame.
    struct DrawState {
        QRect canvasRect;
        bool visible = true;
        int alpha = 100;
    };

    // `feeds` brings the desktop frames; it outlives the layer (null: none).
    explicit CMGamepicLayer(LayerFeeds* feeds);
    ~CMGamepicLayer() override;

    int layerType() const override { return TypeGame; }
    bool save(const QString& prefix, Settings& store) const override;
    void bindItem(LayerItemBinding* item) override;
    void detachItem() override;

    int alpha() const;
    void setAlpha(int alpha);
    DrawState drawState() const;

    // Desktop capture's send thread: a preview copy of the frame for the item.
    void onVideoData(const char* data, unsigned size, int width, int height, unsigned long timestampMs);

public slots:
    void onAlphaChanged(int alpha);

protected:
    bool event(QEvent* event) override;

private:
    Locked<int> m_alpha{100};
    PreviewPictureBox m_preview;
    QImage m_shown;  // GUI thread: the picture the item shows
};
