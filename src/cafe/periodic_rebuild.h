#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace zavod {

// What drives a `PeriodicRebuild`: a repeating timer in the program, a hand-driven one in tests.
class RebuildTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start(std::chrono::milliseconds period) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void timeout();
};

// The program's rebuild timer: a repeating QTimer.
class SystemRebuildTimer final : public RebuildTimer {
    Q_OBJECT
public:
    explicit SystemRebuildTimer(QObject* parent = nullptr);

    void start(std::chrono::milliseconds period) override;
    void stop() override;
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// Keeps a time shown as open current: hands the builder the time elapsed since `start` (never
// negative) when the view is first shown and then every 30 seconds, for as long as the view it
// belongs to exists. It is a child of that view, so it goes with it, and its timer stops then.
// UI thread only.
class PeriodicRebuild : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPeriod{30};
    using Builder = std::function<void(std::chrono::milliseconds elapsed)>;

    // `timer` drives the rebuilds when given (it is not owned); a timer of its own otherwise.
    PeriodicRebuild(QObject* view, QDateTime start, Builder build, RebuildTimer* timer = nullptr);
    ~PeriodicRebuild() override;

    // The view was shown: the first call builds at once and starts the periodic timer; later
    // calls do nothing.
    void shown();
    bool isRunning() const;

private:
    void rebuild();

    QDateTime m_start;
    Builder m_build;
    std::unique_ptr<SystemRebuildTimer> m_ownTimer;
    QPointer<RebuildTimer> m_timer;
    bool m_shown = false;
};

} // namespace zavod
