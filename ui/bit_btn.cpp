// TBitBtn: the command buttons that Enter presses too.
#include "ui/bit_btn.h"

#include <QKeyEvent>

namespace zumt {

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
  setFocusPolicy(Qt::StrongFocus);
}

void TBitBtn::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (!enter || mods != Qt::NoModifier) return QPushButton::keyPressEvent(event);
  event->accept();
  if (!event->isAutoRepeat()) click();
}

}  // namespace zumt
