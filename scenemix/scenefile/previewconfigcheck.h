#pragma once
// Decides whether the stored scene may be used: the limits of the scene
// model (one game layer, five text layers, font sizes from the fixed list,
// texts of at most 30 characters, resource pictures unless user pictures
// are allowed), then the application's keyword filter for every text. A
// font family never sets a scene aside: whatever the machine has, a text
// is drawn (scenetext::storedFontFamily). GUI thread.

#include <QObject>
#include <QSet>
#include <QStringList>

#include <string>

class QTimer;
class SceneDocument;

class PreviewConfigCheck : public QObject {
    Q_OBJECT
public:
    enum Verdict {
        Usable = 0,    // build the stored layers
        Unusable = 1,  // build the default scene
        Pending = 2,   // the keyword filter decides: sigCheckConfig follows
    };

    // `scene` outlives the check: its keyword answers and its engine.
    explicit PreviewConfigCheck(SceneDocument* scene, QObject* parent = nullptr);

    int checkConfigValid();
    // True when the last verdict was a time-out of the keyword filter rather
    // than its answer.
    bool lastVerdictTimedOut() const { return m_timedOut; }

signals:
    // The verdict of a pending check, exactly once per check.
    void sigCheckConfig(bool valid);

public slots:
    void onFilterWordResult(std::string taskId, bool bValid);
    void onCheckFilterWordTimeOut();

private:
    void startWordCheck(const QStringList& texts);
    void finish(bool valid, bool timedOut);

    SceneDocument* const m_scene;
    QTimer* m_timer;
    QSet<QString> m_pendingTasks;  // one task per text still unanswered
    bool m_timedOut = false;
};
