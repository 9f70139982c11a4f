// ButtonPictures: the command buttons' pictures, loaded from the resources at the window's scale.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace zumt::win32 {

// The nine pictures, in the order of their resources.
enum class ButtonPicture {
  FillForm,       // a sheet with a pencil
  ChoiceFile,     // an open folder holding two ticked boxes
  Verification,   // two sheets with a gear
  Quit,           // an open door
  CheckAll,       // a list with three ticked boxes
  UncheckAll,     // a list with three empty boxes
  InvertCheck,    // a list with a ticked, an empty and a ticked box
  CleanList,      // a list window with a red cross
  Help,           // a question mark with a mouse pointer
};
inline constexpr int kButtonPictureCount = 9;

// One image list per picture (a button takes a list of its own), each
// holding the picture at the size that suits `dpi`, its magenta background
// masked out. Lists of a former scale are freed when the pictures are
// loaded again or destroyed.
class ButtonPictures {
 public:
  ButtonPictures() = default;
  ~ButtonPictures();
  ButtonPictures(const ButtonPictures&) = delete;
  ButtonPictures& operator=(const ButtonPictures&) = delete;

  void Load(HINSTANCE instance, UINT dpi);
  HIMAGELIST List(ButtonPicture picture) const { return lists_[static_cast<int>(picture)]; }
  // The picture as an icon (for a button that shows a picture only); the
  // icon belongs to this object.
  HICON Icon(ButtonPicture picture) const { return icons_[static_cast<int>(picture)]; }
  int Size() const { return size_; }

  // The size index (0: 24, 1: 36, 2: 48 pixels) for `dpi`: the largest
  // picture no larger than 24 pixels scaled to it.
  static int SizeIndexFor(UINT dpi);

 private:
  void Free();

  HIMAGELIST lists_[kButtonPictureCount] = {};
  HICON icons_[kButtonPictureCount] = {};
  int size_ = 24;
};

}  // namespace zumt::win32
