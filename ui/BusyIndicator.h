// The busy indicator shown while Apply sends the configuration: ten images of a
// turning wheel, one step every 50 ms. Apply runs on the UI thread, so the
// window also steps it from the keyboard link's frame tap and repaints it at
// once; the event loop need not run for it to turn.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

namespace qm::ui {

class BusyIndicator : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kFrames = 10;
    static constexpr int kStepMs = 50;

    explicit BusyIndicator(QWidget* parent = nullptr);

    void start();
    void stop();
    bool running() const { return running_; }
    int frame() const { return frame_; }
    // Steps taken since start(), for tests and diagnosis.
    int steps() const { return steps_; }
    // Moves to the next image (wrapping after the tenth).
    void step();
    // Steps and repaints now when a step is due; for callers that block the loop.
    void stepIfDue();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool running_ = false;
    int frame_ = 0;
    int steps_ = 0;
    QElapsedTimer sinceStep_;
};

}  // namespace qm::ui
