// ButtonPictures: the command buttons' pictures, loaded from the resources at the window's scale.
#include "ui/win32/button_pictures.h"

#include "ui/win32/resource_ids.h"

namespace zumt::win32 {
namespace {

// The picture sizes in pixels, indexed by the size digit of ZUMT_PICTURE_ID; SizeIndexFor relies
// on them rising.
constexpr int kSizes[] = {24, 36, 48};
constexpr COLORREF kTransparent = RGB(255, 0, 255);

}  // namespace

ButtonPictures::~ButtonPictures() { Free(); }

int ButtonPictures::SizeIndexFor(UINT dpi) {
  // Scales the 24-pixel base to dpi and keeps the last size not above it: 144 dpi gives 36 and
  // index 1, and 120 gives 30 and index 0. Below 96 no size fits, so index 0 stays.
  const int wanted = MulDiv(24, static_cast<int>(dpi), 96);
  int index = 0;
  for (int i = 0; i < 3; ++i)
    if (kSizes[i] <= wanted) index = i;
  return index;
}

void ButtonPictures::Load(HINSTANCE instance, UINT dpi) {
  // Frees the former scale's lists and icons first, so a reload on a scale change leaves nothing
  // behind.
  Free();
  const int sizeIndex = SizeIndexFor(dpi);
  size_ = kSizes[sizeIndex];
  for (int picture = 0; picture < kButtonPictureCount; ++picture) {
    HIMAGELIST list = ImageList_Create(size_, size_, ILC_COLOR24 | ILC_MASK, 1, 0);
    auto* bitmap = static_cast<HBITMAP>(LoadImageW(
        instance, MAKEINTRESOURCEW(ZUMT_PICTURE_ID(picture, sizeIndex)), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (list && bitmap) ImageList_AddMasked(list, bitmap, kTransparent);
    // The image list keeps its own copy of the bitmap, so the loaded one is deleted at once.
    if (bitmap) DeleteObject(bitmap);
    lists_[picture] = list;
    // ImageList_GetIcon makes a new icon, which Free destroys with DestroyIcon.
    icons_[picture] = list ? ImageList_GetIcon(list, 0, ILD_TRANSPARENT) : nullptr;
  }
}

void ButtonPictures::Free() {
  for (int picture = 0; picture < kButtonPictureCount; ++picture) {
    if (icons_[picture]) DestroyIcon(icons_[picture]);
    if (lists_[picture]) ImageList_Destroy(lists_[picture]);
    icons_[picture] = nullptr;
    lists_[picture] = nullptr;
  }
}

}  // namespace zumt::win32
