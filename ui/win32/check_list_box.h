// TCheckListBox: the document list, an owner-drawn list box with a check box per entry.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "verification/verification_run.h"

namespace zumt::win32 {

// Messages the list posts to its parent (after the mouse or key event that
// caused them is over): a double click anywhere in the list, and Delete or
// Enter pressed in it (wParam: VK_DELETE or VK_RETURN).
inline constexpr UINT kListDblClick = WM_APP + 1;
inline constexpr UINT kListKeyDown = WM_APP + 2;

// The document list in the window: one entry per workbook path with its
// check mark (the entry's item data), in the order added, never sorted,
// duplicates allowed; several entries may be selected. A press of the left
// button on an entry's check box, or the space bar on the current entry,
// toggles its mark without touching the selection; a press on the text
// selects as a list box does. Each half of a double click on a check box
// toggles it, so the mark ends as it was, and the double click is posted
// to the parent wherever it lands.
class TCheckListBox {
 public:
  TCheckListBox() = default;
  ~TCheckListBox();
  TCheckListBox(const TCheckListBox&) = delete;
  TCheckListBox& operator=(const TCheckListBox&) = delete;

  // Creates the list box as child `id` of `parent`, with multiple
  // (extended) selection.
  void Create(HWND parent, int id, HINSTANCE instance);
  HWND Handle() const { return list_; }

  // The font that entries are drawn and measured in (owned by the caller),
  // the entry height and the check box size, in the window's pixels.
  void SetMetrics(HFONT font, int itemHeight, int checkSize);

  std::size_t Count() const;
  std::string Path(std::size_t index) const;  // UTF-8
  bool Checked(std::size_t index) const;
  void SetChecked(std::size_t index, bool on);
  void Toggle(std::size_t index);
  void Append(const std::vector<std::string>& paths, bool checked);
  void Clear();
  std::size_t SelectedCount() const;
  void RemoveSelected();
  // The entry with the keyboard focus; -1 in an empty list.
  int CurrentIndex() const;

  // The widest entry's text in pixels in the list's font (0 for none).
  int WidestText() const;
  void SetHorizontalExtent(int pixels);
  int HorizontalExtent() const;

  // The parent's WM_DRAWITEM for this list.
  void DrawItem(const DRAWITEMSTRUCT& item);
  // The system's visual style changed (WM_THEMECHANGED).
  void ThemeChanged();

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self);
  LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam);
  // The entry whose check box lies under the point in client pixels; -1 for none.
  int CheckBoxAt(POINT point) const;
  void DrawCheckBox(HDC dc, const RECT& box, bool checked);
  void InvalidateEntry(std::size_t index);

  HWND list_ = nullptr;
  HFONT font_ = nullptr;
  int itemHeight_ = 13;
  int checkSize_ = 13;
  void* theme_ = nullptr;  // HTHEME of the check box, when visual styles are on
};

// The run's read-only view of the list.
class CheckListDocuments : public DocumentList {
 public:
  explicit CheckListDocuments(const TCheckListBox& list) : list_(list) {}
  std::size_t Count() const override { return list_.Count(); }
  std::string Path(std::size_t index) const override { return list_.Path(index); }
  bool Checked(std::size_t index) const override { return list_.Checked(index); }

 private:
  const TCheckListBox& list_;
};

}  // namespace zumt::win32
