// CellView<T>: the screens' read-only handle on a ValueCell: they read the
// value and subscribe, and only the cell's owner sets it. The cell must
// outlive the view.
#pragma once

#include "ui/async/value_cell.hpp"

#include <utility>

namespace quillmark {

template <typename T>
class CellView {
 public:
  explicit CellView(ValueCell<T>& cell) : cell_(&cell) {}

  const T& value() const { return cell_->value(); }
  Subscription subscribe(typename ValueCell<T>::Listener listener) const {
    return cell_->subscribe(std::move(listener));
  }

 private:
  ValueCell<T>* cell_;
};

}  // namespace quillmark
