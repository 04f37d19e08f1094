// Posts work to the GUI thread through its event loop: the work runs there,
// later, in posting order. Work still queued when the context object is
// destroyed is dropped.
#pragma once

#include <QObject>

#include "app/Poster.h"

namespace qm::ui {

class QtPoster : public app::Poster {
  public:
    // context lives on the GUI thread and outlives every thread that posts.
    explicit QtPoster(QObject* context) : context_(context) {}

    void post(std::function<void()> work) override;

  private:
    QObject* context_;
};

}  // namespace qm::ui
