// TBitBtn: the command buttons of the window, pressed by Enter as well as by Space.
#pragma once

#include <QPushButton>

namespace zumt {

// A push button that Enter and Space both press when it has the focus,
// without being a default button: the window has none, so Enter on any
// other control (the list) does nothing here. Space keeps Qt's own
// behaviour (press on key down, click on key up); Enter clicks at once,
// once per press however long the key is held.
class TBitBtn : public QPushButton {
  Q_OBJECT

 public:
  explicit TBitBtn(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace zumt
