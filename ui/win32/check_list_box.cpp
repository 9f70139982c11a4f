// TCheckListBox: the document list, an owner-drawn list box with a check box per entry.
#include "ui/win32/check_list_box.h"

#include <commctrl.h>
#include <windowsx.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

#include "platform/text/wide_text.h"

namespace zumt::win32 {
namespace {

// The same id must be given to RemoveWindowSubclass to take the subclass off again.
constexpr UINT_PTR kSubclassId = 1;
constexpr int kTextGap = 2;  // between the check box and the text

// Whether a key message is a repeat of a key held down.
bool Repeated(LPARAM lParam) { return (lParam & (1L << 30)) != 0; }

}  // namespace

// The subclass is removed so the list box stops calling SubclassProc with a pointer to this object
// once it is gone.
TCheckListBox::~TCheckListBox() {
  if (theme_) CloseThemeData(static_cast<HTHEME>(theme_));
  if (list_) RemoveWindowSubclass(list_, SubclassProc, kSubclassId);
}

void TCheckListBox::Create(HWND parent, int id, HINSTANCE instance) {
  // Created at zero size, for the owner to place. LBS_HASSTRINGS keeps the text in the list box
  // although the entries are owner-drawn, so LB_GETTEXT serves Path. LBS_NOINTEGRALHEIGHT keeps
  // the height the owner sets instead of rounding it to whole entries.
  list_ = CreateWindowExW(0, WC_LISTBOXW, L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_OWNERDRAWFIXED |
                              LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL,
                          0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                          nullptr);
  // This object's address rides as the subclass data and comes back as `self` in SubclassProc.
  SetWindowSubclass(list_, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  // Null when visual styles are off, and DrawCheckBox then draws the classic box.
  theme_ = OpenThemeData(list_, L"BUTTON");
}

void TCheckListBox::SetMetrics(HFONT font, int itemHeight, int checkSize) {
  font_ = font;
  itemHeight_ = itemHeight;
  checkSize_ = checkSize;
  // The font is set without a redraw, and the whole list is invalidated once after the entry
  // height too has changed.
  SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(list_, LB_SETITEMHEIGHT, 0, itemHeight);
  InvalidateRect(list_, nullptr, TRUE);
}

std::size_t TCheckListBox::Count() const {
  const LRESULT n = SendMessageW(list_, LB_GETCOUNT, 0, 0);
  // LB_ERR (-1) on failure is counted as an empty list.
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::string TCheckListBox::Path(std::size_t index) const {
  const LRESULT length = SendMessageW(list_, LB_GETTEXTLEN, index, 0);
  // LB_ERR for an index out of range, and an empty entry, both give an empty string.
  if (length <= 0) return {};
  // The length excludes the terminating NUL, hence one character more of room.
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got = SendMessageW(list_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text::WideToUtf8(buffer);
}

bool TCheckListBox::Checked(std::size_t index) const {
  const LRESULT data = SendMessageW(list_, LB_GETITEMDATA, index, 0);
  // The item data holds the mark, 1 or 0; LB_ERR for a bad index reads as unchecked.
  return data != LB_ERR && data != 0;
}

void TCheckListBox::SetChecked(std::size_t index, bool on) {
  // An unchanged mark causes no redraw.
  if (Checked(index) == on) return;
  SendMessageW(list_, LB_SETITEMDATA, index, on ? 1 : 0);
  InvalidateEntry(index);
}

void TCheckListBox::Toggle(std::size_t index) { SetChecked(index, !Checked(index)); }

void TCheckListBox::Append(const std::vector<std::string>& paths, bool checked) {
  for (const std::string& path : paths) {
    const std::wstring wide = text::Utf8ToWide(path);
    const LRESULT index = SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    // A negative result (LB_ERR or LB_ERRSPACE) means the string was not added, and no mark is
    // stored for it. Without LBS_SORT each string goes to the end.
    if (index >= 0) SendMessageW(list_, LB_SETITEMDATA, static_cast<WPARAM>(index), checked ? 1 : 0);
  }
}

void TCheckListBox::Clear() { SendMessageW(list_, LB_RESETCONTENT, 0, 0); }

std::size_t TCheckListBox::SelectedCount() const {
  const LRESULT n = SendMessageW(list_, LB_GETSELCOUNT, 0, 0);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void TCheckListBox::RemoveSelected() {
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  // Walks from the last entry down, so deleting one never shifts the entries still to be looked
  // at: with 1 and 3 of four selected, 3 goes first and 1 keeps its index.
  for (std::size_t i = Count(); i-- > 0;)
    if (SendMessageW(list_, LB_GETSEL, i, 0) > 0) SendMessageW(list_, LB_DELETESTRING, i, 0);
  // A non-empty list keeps a current entry.
  const std::size_t left = Count();
  // With five entries, the caret on 4 and the last two removed, three are left and the caret moves
  // to 2.
  if (left > 0 && CurrentIndex() >= static_cast<int>(left))
    SendMessageW(list_, LB_SETCARETINDEX, left - 1, FALSE);
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  // Turning redrawing back on does not repaint by itself, hence the full invalidation.
  InvalidateRect(list_, nullptr, TRUE);
}

int TCheckListBox::CurrentIndex() const {
  if (Count() == 0) return -1;
  const LRESULT caret = SendMessageW(list_, LB_GETCARETINDEX, 0, 0);
  // A negative caret in a non-empty list is reported as 0, so a caller always gets a valid index
  // there.
  return caret >= 0 ? static_cast<int>(caret) : 0;
}

int TCheckListBox::WidestText() const {
  HDC dc = GetDC(list_);
  // The stock GUI font stands in until SetMetrics has given one; the old object is put back before
  // the DC is released.
  HGDIOBJ old = SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  int widest = 0;
  for (std::size_t i = 0, n = Count(); i < n; ++i) {
    const std::wstring wide = text::Utf8ToWide(Path(i));
    SIZE size{};
    if (GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size))
      widest = std::max(widest, static_cast<int>(size.cx));
  }
  SelectObject(dc, old);
  ReleaseDC(list_, dc);
  return widest;
}

void TCheckListBox::SetHorizontalExtent(int pixels) {
  // With WS_HSCROLL, the scroll bar appears once the extent exceeds the list's width.
  SendMessageW(list_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(pixels), 0);
}

int TCheckListBox::HorizontalExtent() const {
  return static_cast<int>(SendMessageW(list_, LB_GETHORIZONTALEXTENT, 0, 0));
}

void TCheckListBox::InvalidateEntry(std::size_t index) {
  RECT rect{};
  if (SendMessageW(list_, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect)) != LB_ERR)
    InvalidateRect(list_, &rect, FALSE);
}

void TCheckListBox::ThemeChanged() {
  if (theme_) CloseThemeData(static_cast<HTHEME>(theme_));
  // The old handle belongs to the former style, so a new one is opened (null if styles are now
  // off).
  theme_ = OpenThemeData(list_, L"BUTTON");
  InvalidateRect(list_, nullptr, TRUE);
}

void TCheckListBox::DrawCheckBox(HDC dc, const RECT& box, bool checked) {
  if (theme_) {
    const int state = checked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL;
    // Only the normal states are drawn; a hover or press on the box looks the same.
    DrawThemeBackground(static_cast<HTHEME>(theme_), dc, BP_CHECKBOX, state, &box, nullptr);
    return;
  }
  RECT frame = box;
  // DrawFrameControl takes a non-const rectangle, hence the copy.
  DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
}

// The check box sits at the entry's left end (it scrolls with the text),
// the text after it; a selected entry has its text on the highlight colour.
void TCheckListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT& whole = item.rcItem;
  // An empty list sends itemID -1 to draw only its focus.
  if (item.itemID == static_cast<UINT>(-1)) {  // an empty list with the focus
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &whole);
    return;
  }
  // The box shrinks to the entry height when that is smaller. With an entry 20 high and a 13-pixel
  // box, top lies 3 below the entry's top.
  const int size = std::min(checkSize_, static_cast<int>(whole.bottom - whole.top));
  const int top = whole.top + (whole.bottom - whole.top - size) / 2;
  RECT boxColumn{whole.left, whole.top, whole.left + checkSize_ + kTextGap, whole.bottom};
  // The box column is always on the window colour, so the selection highlight covers the text
  // only.
  FillRect(dc, &boxColumn, GetSysColorBrush(COLOR_WINDOW));
  const RECT box{whole.left, top, whole.left + size, top + size};
  DrawCheckBox(dc, box, Checked(item.itemID));

  RECT textRect{boxColumn.right, whole.top, whole.right, whole.bottom};
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(dc, &textRect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
  const std::wstring path = text::Utf8ToWide(Path(item.itemID));
  DrawTextW(dc, path.c_str(), static_cast<int>(path.size()), &textRect,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
  if (old) SelectObject(dc, old);
  // The focus rectangle frames the text part only, matching the highlight.
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &textRect);
}

int TCheckListBox::CheckBoxAt(POINT point) const {
  const LRESULT hit = SendMessageW(list_, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
  if (HIWORD(hit) != 0) return -1;  // outside every entry
  const int index = LOWORD(hit);
  RECT rect{};
  if (SendMessageW(list_, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect)) == LB_ERR) return -1;
  // The hit area is checkSize_ wide from the entry's left edge, the edge DrawItem draws the box
  // from, and spans the entry's full height.
  const bool onBox = point.x >= rect.left && point.x < rect.left + checkSize_ && point.y >= rect.top &&
                     point.y < rect.bottom;
  return onBox ? index : -1;
}

LRESULT CALLBACK TCheckListBox::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR self) {
  auto* list = reinterpret_cast<TCheckListBox*>(self);
  // Messages for any other window go straight to the default handling.
  if (!list || list->list_ != hwnd) return DefSubclassProc(hwnd, message, wParam, lParam);
  return list->Proc(message, wParam, lParam);
}

LRESULT TCheckListBox::Proc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Fetched here for the messages posted to it below.
  const HWND parent = GetParent(list_);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const int box = CheckBoxAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      LRESULT result = 0;
      // The default handler is skipped, so the list neither selects the entry nor takes the focus
      // by itself; both the focus and the caret are set by hand.
      if (box >= 0) {
        // On a check box: the mark toggles and the entry becomes the
        // current one; the selection stays as it was.
        SetFocus(list_);
        Toggle(static_cast<std::size_t>(box));
        SendMessageW(list_, LB_SETCARETINDEX, static_cast<WPARAM>(box), FALSE);
      } else {
        result = DefSubclassProc(list_, message, wParam, lParam);
      }
      // Posted rather than sent, so the parent acts once this click is handled, whether it landed
      // on a box or not.
      if (message == WM_LBUTTONDBLCLK) PostMessageW(parent, kListDblClick, 0, 0);
      return result;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        // A held space bar toggles once, not on every repeat; returning 0 keeps the list's own
        // space handling, which would change the selection.
        if (Count() > 0 && !Repeated(lParam)) Toggle(static_cast<std::size_t>(CurrentIndex()));
        return 0;
      }
      if (wParam == VK_DELETE || wParam == VK_RETURN) {
        // GetKeyState is negative while a key is down. With Shift, Ctrl or Alt held, Delete and
        // Enter are still swallowed but not passed on.
        const bool plain = GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
        if (plain && !Repeated(lParam)) PostMessageW(parent, kListKeyDown, wParam, 0);
        return 0;
      }
      break;
    case WM_CHAR:
      // Space and Enter were taken as keys; as characters they would move
      // to an entry starting with them.
      if (wParam == L' ' || wParam == L'\r') return 0;
      break;
    case WM_GETDLGCODE: {
      // Enter in the list is the list's, not the window's.
      const auto* msg = reinterpret_cast<const MSG*>(lParam);
      // The parent is a dialog that would take Enter for its default button. DLGC_WANTMESSAGE
      // makes it deliver the key here; `msg` may be null when no particular key is asked about.
      LRESULT code = DefSubclassProc(list_, message, wParam, lParam);
      if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_THEMECHANGED:
      // Falls through to the default handling after refreshing the theme handle.
      ThemeChanged();
      break;
    default:
      break;
  }
  return DefSubclassProc(list_, message, wParam, lParam);
}

}  // namespace zumt::win32
