// The Win32 main window and its document list: layout, boxes and their answers, the file dialog, marking and
// removing, the mouse and keys of the list, drops, the command line, a run's messages and its error box.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editions/edition_profile.h"
#include "ui/win32/application.h"
#include "ui/win32/documents_named.h"
#include "ui/win32/open_dialog.h"
#include "ui/win32/un_Main.h"
#include "platform/text/wide_text.h"

namespace zumt::win32 {
namespace {

const std::wstring kAddCaption = L"Добавить/Заменить файлы";
const std::wstring kAddText =
    L"Вы хотите добавить файлы к уже выбранным или произвести замену?\n\rДля замены нажмите кнопку Нет";
const std::wstring kRemoveCaption = L"Удалить файлы из списка";
const std::wstring kRemoveText = L"Удалить выделенные файлы из списка?\n\rДля удаления нажмите кнопку Да";
constexpr UINT kQuestion = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1;

// One box the window showed.
struct Box {
  std::wstring text, caption;
  UINT flags;
};

// One opening of the file dialog: how it started, and what it was given.
struct DialogStart {
  std::wstring file;
  DWORD filterIndex;
  DWORD flags;
  std::wstring filter;  // the pairs, NULs as '|'
};

// Answers and records what the window asks of the user and the shell.
struct Script {
  std::deque<int> answers;                   // IDYES / IDNO to the questions, in order
  std::deque<std::vector<std::wstring>> choices;  // to the file dialog: a folder and names, or {} to cancel
  std::deque<DWORD> filterChoices;           // the filter index the user leaves chosen (default: as given)
  std::vector<Box> boxes;
  std::vector<DialogStart> dialogs;
  std::vector<std::pair<std::string, shell::ShowState>> opened;
  int unexpected = 0;

  WindowServices Services() {
    WindowServices s;
    s.Box = [this](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
      boxes.push_back({text, caption, flags});
      if ((flags & MB_TYPEMASK) == MB_OK) return IDOK;
      if (answers.empty()) {
        ++unexpected;
        return IDNO;
      }
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    };
    s.OpenFileName = [this](OPENFILENAMEW& d) -> BOOL {
      std::wstring filter;
      for (const wchar_t* p = d.lpstrFilter; *p; p += wcslen(p) + 1) filter += std::wstring(p) + L"|";
      dialogs.push_back({d.lpstrFile, d.nFilterIndex, d.Flags, filter});
      if (choices.empty()) {
        ++unexpected;
        return FALSE;
      }
      const std::vector<std::wstring> choice = choices.front();
      choices.pop_front();
      if (!filterChoices.empty()) {
        d.nFilterIndex = filterChoices.front();
        filterChoices.pop_front();
      }
      if (choice.empty()) return FALSE;
      // The dialog's buffer: one full path, or a folder and the names in it.
      std::wstring buffer;
      for (const std::wstring& part : choice) buffer += part + L'\0';
      buffer += L'\0';
      buffer.copy(d.lpstrFile, buffer.size());
      return TRUE;
    };
    s.ShellOpen = [this](const std::string& path, shell::ShowState state) { opened.emplace_back(path, state); };
    return s;
  }
};

// Delivers what is posted to the window's thread (the list posts its double
// clicks and keys to the window).
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::string TempFolder() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "zumt_win32_window_test";
  std::filesystem::create_directories(dir);
  return text::WideToUtf8(dir.wstring());
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<TApplication>(GetModuleHandleW(nullptr));
    if (!app_->Handle()) GTEST_SKIP() << "no window can be made here (wine without a display)";
    window_ = std::make_unique<TfrmMain>(*app_, EditionA(), TempFolder() + "\\Errors.txt", script_.Services());
  }
  void TearDown() override {
    Pump();
    window_.reset();
    app_.reset();
  }

  TCheckListBox& list() { return window_->CheckListBox1(); }
  HWND listHandle() { return list().Handle(); }
  HWND control(int id) { return GetDlgItem(window_->Handle(), id); }
  void click(int id) {
    SendMessageW(window_->Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control(id)));
    Pump();
  }

  // Entries from letters ("ab": C:\d\a.xls, C:\d\b.xls), marks and
  // selection from "1"/"0".
  void fill(const std::string& letters, const std::string& marks = {}, const std::string& selected = {}) {
    std::vector<std::string> paths;
    for (char c : letters) paths.push_back(std::string("C:\\d\\") + c + ".xls");
    list().Append(paths, false);
    for (std::size_t i = 0; i < marks.size(); ++i) list().SetChecked(i, marks[i] == '1');
    for (std::size_t i = 0; i < selected.size(); ++i)
      SendMessageW(listHandle(), LB_SETSEL, selected[i] == '1', static_cast<LPARAM>(i));
    window_->FilesChosen = list().Count() > 0;
  }
  std::string letters() {
    std::string s;
    for (std::size_t i = 0; i < list().Count(); ++i) s += list().Path(i).substr(5, 1);
    return s;
  }
  std::string marks() {
    std::string s;
    for (std::size_t i = 0; i < list().Count(); ++i) s += list().Checked(i) ? '1' : '0';
    return s;
  }
  std::string selection() {
    std::string s;
    for (std::size_t i = 0; i < list().Count(); ++i)
      s += SendMessageW(listHandle(), LB_GETSEL, i, 0) > 0 ? '1' : '0';
    return s;
  }
  // A point on entry `index`: on its check box, or on its text.
  LPARAM at(int index, bool onBox) {
    RECT r{};
    SendMessageW(listHandle(), LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    return MAKELPARAM(onBox ? r.left + 4 : r.left + 60, (r.top + r.bottom) / 2);
  }
  void press(LPARAM point, UINT message = WM_LBUTTONDOWN) {
    SendMessageW(listHandle(), message, MK_LBUTTON, point);
    SendMessageW(listHandle(), WM_LBUTTONUP, 0, point);
    Pump();
  }
  void key(WPARAM vk) {
    SendMessageW(listHandle(), WM_KEYDOWN, vk, 1);
    SendMessageW(listHandle(), WM_KEYUP, vk, (1u << 31) | (1u << 30) | 1);
    Pump();
  }

  Script script_;
  std::unique_ptr<TApplication> app_;
  std::unique_ptr<TfrmMain> window_;
};

TEST_F(WindowTest, LayoutTextsAndTabOrderAt96Dpi) {
  struct Expected {
    int id;
    const wchar_t* text;
    RECT rect;  // client coordinates at 96 dots per inch
    bool pictureOnly;
  };
  const Expected controls[] = {
      {101, L"Заполнить форму", {8, 8, 153, 41}, false},
      {102, L"Выбор файлов", {8, 48, 153, 81}, false},
      {103, L"Проверка по ЗУРВЕ", {8, 88, 153, 121}, false},
      {104, L"Завершить работу", {8, 128, 153, 161}, false},
      {105, L"Выбрать все", {616, 8, 654, 41}, true},
      {106, L"Отменить все", {616, 41, 654, 77}, true},
      {107, L"Инвертировать выбранное", {616, 77, 654, 110}, true},
      {108, L"Удалить выделенные файлы из списка", {616, 111, 654, 144}, true},
      {109, L"Руководство пользователя", {616, 144, 654, 177}, true},
  };
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  if (dpi != 96) GTEST_SKIP() << "the layout is checked at 96 dots per inch, this display has " << dpi;

  RECT client{};
  GetClientRect(window_->Handle(), &client);
  EXPECT_EQ(client.right, 662);
  EXPECT_EQ(client.bottom, 187);
  const LONG style = GetWindowLongW(window_->Handle(), GWL_STYLE);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

  for (const Expected& c : controls) {
    SCOPED_TRACE(c.id);
    HWND button = control(c.id);
    ASSERT_NE(button, nullptr);
    wchar_t text[128] = {};
    GetWindowTextW(button, text, 128);
    EXPECT_EQ(std::wstring(text), c.text);  // the caption, or the hint screen readers name it by
    RECT r{};
    GetWindowRect(button, &r);
    MapWindowPoints(nullptr, window_->Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
    const LONG buttonStyle = GetWindowLongW(button, GWL_STYLE);
    EXPECT_EQ((buttonStyle & BS_TYPEMASK), BS_PUSHBUTTON);  // never a default button
    EXPECT_EQ((buttonStyle & BS_ICON) != 0, c.pictureOnly);
  }
  // The list sits inside its 447 x 169 bevel at 160, 9.
  RECT r{};
  GetWindowRect(listHandle(), &r);
  MapWindowPoints(nullptr, window_->Handle(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 162);
  EXPECT_EQ(r.top, 11);
  EXPECT_EQ(r.right, 605);
  EXPECT_EQ(r.bottom, 176);
  EXPECT_EQ(SendMessageW(listHandle(), LB_GETITEMHEIGHT, 0, 0), 13);
  EXPECT_TRUE(GetWindowLongW(listHandle(), GWL_STYLE) & LBS_EXTENDEDSEL);

  // Tab order: the four large buttons, the list, the five small ones.
  const int order[] = {101, 102, 103, 104, 120, 105, 106, 107, 108, 109, 101};
  HWND at = control(101);
  for (std::size_t i = 1; i < std::size(order); ++i) {
    at = GetNextDlgTabItem(window_->Handle(), at, FALSE);
    EXPECT_EQ(GetDlgCtrlID(at), order[i]) << "after " << order[i - 1];
  }
}

// Moved to a monitor of 144 dots per inch, everything grows by half: the
// client area, the controls, the list's entries and the font.
TEST_F(WindowTest, ScalesToTheMonitorItIsMovedTo) {
  RECT suggested{10, 20, 1000, 400};
  SendMessageW(window_->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT client{};
  GetClientRect(window_->Handle(), &client);
  EXPECT_EQ(client.right, 993);   // 662 * 1.5
  EXPECT_EQ(client.bottom, 281);  // 187 * 1.5, rounded
  RECT r{};
  GetWindowRect(control(106), &r);
  MapWindowPoints(nullptr, window_->Handle(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 924);
  EXPECT_EQ(r.top, 62);
  EXPECT_EQ(r.bottom - r.top, 54);
  EXPECT_EQ(SendMessageW(listHandle(), LB_GETITEMHEIGHT, 0, 0), 20);
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control(101), WM_GETFONT, 0, 0)), sizeof(font), &font);
  EXPECT_EQ(font.lfHeight, -16);  // 8 points at 144 dots per inch
  GetWindowRect(window_->Handle(), &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
}

TEST_F(WindowTest, FirstShowingIsCentredWithFocusOnFillForm) {
  window_->Show();
  EXPECT_EQ(GetFocus(), control(101));
  RECT r{};
  GetWindowRect(window_->Handle(), &r);
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - (r.right - r.left)) / 2;
  const int y = GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - (r.bottom - r.top)) / 2;
  EXPECT_NEAR(r.left, std::max(x, 0), 1);
  EXPECT_NEAR(r.top, std::max(y, 0), 1);
  wchar_t caption[128] = {};
  GetWindowTextW(window_->Handle(), caption, 128);
  EXPECT_EQ(std::wstring(caption), L"Программный модуль \"Тавелин\"");
  GetWindowTextW(app_->Handle(), caption, 128);
  EXPECT_EQ(std::wstring(caption), kApplicationTitle);  // the taskbar's text
}

// Tab moves the focus in the tab order through the dialog keyboard, and
// only the focused button is drawn as the one Enter presses.
TEST_F(WindowTest, TabMovesTheFocusAndOnlyTheFocusedButtonLooksDefault) {
  window_->Show();
  auto tab = [this] {
    MSG msg{window_->Handle(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
    msg.hwnd = GetFocus();
    IsDialogMessageW(window_->Handle(), &msg);
    Pump();
  };
  for (int focused : {102, 103, 104}) {
    tab();
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), focused);
    for (int id = 101; id <= 104; ++id) {
      const LONG type = GetWindowLongW(control(id), GWL_STYLE) & BS_TYPEMASK;
      EXPECT_EQ(type, id == focused ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) << id << " while " << focused << " has the focus";
    }
  }
  tab();
  EXPECT_EQ(GetFocus(), listHandle());
  for (int id = 101; id <= 104; ++id) EXPECT_EQ(GetWindowLongW(control(id), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
}

TEST_F(WindowTest, ChoosingFilesAddsOrReplacesAndTheDialogRemembersFileAndFilter) {
  // First choice: no question; two files of one folder, in the dialog's order.
  script_.choices.push_back({L"C:\\d", L"b.xls", L"a.xls"});
  script_.filterChoices.push_back(2);
  click(102);
  EXPECT_TRUE(script_.boxes.empty());
  EXPECT_EQ(letters(), "ba");
  EXPECT_EQ(marks(), "00");
  EXPECT_TRUE(window_->FilesChosen);
  ASSERT_EQ(script_.dialogs.size(), 1u);
  const DialogStart& first = script_.dialogs[0];
  EXPECT_EQ(first.file, L"");
  EXPECT_EQ(first.filterIndex, 1u);
  EXPECT_EQ(first.filter, L"Файл MS Excel|*.xls|Шаблон MS Excel|*.xlt|");
  EXPECT_TRUE(first.flags & OFN_ALLOWMULTISELECT);
  EXPECT_TRUE(first.flags & OFN_HIDEREADONLY);
  EXPECT_TRUE(first.flags & OFN_ENABLESIZING);
  EXPECT_FALSE(first.flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST));

  // Add (Yes): the question, then the dialog from the first file and the filter chosen last.
  script_.answers = {IDYES};
  script_.choices.push_back({L"C:\\d\\a.xls"});
  click(102);
  ASSERT_EQ(script_.boxes.size(), 1u);
  EXPECT_EQ(script_.boxes[0].caption, kAddCaption);
  EXPECT_EQ(script_.boxes[0].text, kAddText);
  EXPECT_EQ(script_.boxes[0].flags, kQuestion);
  EXPECT_EQ(script_.dialogs[1].file, L"C:\\d\\b.xls");
  EXPECT_EQ(script_.dialogs[1].filterIndex, 2u);
  EXPECT_EQ(letters(), "baa");  // a file already listed is listed twice

  // Replace (No) and cancel: the list is emptied before the dialog and stays empty.
  script_.answers = {IDNO};
  script_.choices.push_back({});
  click(102);
  EXPECT_EQ(letters(), "");
  EXPECT_FALSE(window_->FilesChosen);
  EXPECT_EQ(script_.dialogs[2].file, L"C:\\d\\a.xls");  // the cancelled opening changed nothing

  // So the next choice asks nothing.
  script_.choices.push_back({L"C:\\d\\c.xls"});
  click(102);
  EXPECT_EQ(script_.boxes.size(), 2u);
  EXPECT_EQ(letters(), "c");

  // A question closed without an answer (Escape) ends the command: no
  // dialog, the list as it was.
  script_.answers = {IDCANCEL};
  click(102);
  EXPECT_EQ(script_.boxes.size(), 3u);
  EXPECT_EQ(script_.dialogs.size(), 4u);
  EXPECT_EQ(letters(), "c");
  EXPECT_TRUE(window_->FilesChosen);
  EXPECT_EQ(script_.unexpected, 0);
}

TEST_F(WindowTest, HorizontalExtentIsTheWidestTextPlusTwoAndOnlyChoosingSetsIt) {
  const std::wstring wide = L"C:\\Отчёты 2009\\" + std::wstring(120, L'ш') + L".xls";
  script_.choices.push_back({L"C:\\d\\a.xls"});
  script_.choices.push_back({wide});
  click(102);
  script_.answers = {IDYES};
  click(102);
  HDC dc = GetDC(listHandle());
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(listHandle(), WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(listHandle(), dc);
  EXPECT_EQ(list().HorizontalExtent(), size.cx + 2);

  // Removing the wide entry leaves the extent as it was.
  SendMessageW(listHandle(), LB_SETSEL, TRUE, 1);
  script_.answers = {IDYES};
  click(108);
  EXPECT_EQ(list().Count(), 1u);
  EXPECT_EQ(list().HorizontalExtent(), size.cx + 2);
}

TEST_F(WindowTest, MarkButtonsSetClearAndInvertEveryMarkOnly) {
  struct Case {
    int button;
    const char* before;
    const char* after;
  };
  const Case cases[] = {{105, "0101", "1111"}, {106, "0101", "0000"}, {107, "0110", "1001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    list().Clear();
    fill("abcd", c.before, "0100");
    click(c.button);
    EXPECT_EQ(marks(), c.after);
    EXPECT_EQ(letters(), "abcd");
    EXPECT_EQ(selection(), "0100");
  }
  list().Clear();
  window_->FilesChosen = false;
  click(105);  // an empty list: nothing happens
  EXPECT_EQ(list().Count(), 0u);
  EXPECT_TRUE(script_.boxes.empty());
}

TEST_F(WindowTest, RemovingAsksForTheSelectionOrSaysNothingIsSelected) {
  struct Case {
    const char* marks;
    const char* selected;
    int answer;  // 0: no question expected
    const char* left;
    const wchar_t* caption;
  };
  const Case cases[] = {
      {"1100", "0110", IDYES, "ad", kRemoveCaption.c_str()},  // checked but unselected entries stay
      {"1100", "0110", IDNO, "abcd", kRemoveCaption.c_str()},
      {"1111", "1111", IDYES, "", kRemoveCaption.c_str()},
      {"1010", "0000", 0, "abcd", L"Файлы не выбраны"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    list().Clear();
    script_.boxes.clear();
    fill("abcd", c.marks, c.selected);
    if (c.answer) script_.answers = {c.answer};
    click(108);
    ASSERT_EQ(script_.boxes.size(), 1u);
    EXPECT_EQ(script_.boxes[0].caption, c.caption);
    if (c.answer) {
      EXPECT_EQ(script_.boxes[0].text, kRemoveText);
      EXPECT_EQ(script_.boxes[0].flags, kQuestion);
    } else {
      EXPECT_EQ(script_.boxes[0].text, L"Файлы для удаления не выбраны.");
      EXPECT_EQ(script_.boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONQUESTION));
    }
    EXPECT_EQ(letters(), c.left);
    EXPECT_EQ(window_->FilesChosen, list().Count() > 0);
    if (list().Count() > 0) {
      EXPECT_GE(list().CurrentIndex(), 0);
    }
  }
  EXPECT_EQ(script_.unexpected, 0);
}

TEST_F(WindowTest, CheckBoxPressTogglesTextPressSelectsDoubleClickOpensCurrent) {
  fill("abc");
  press(at(1, true));  // the check box: marked, nothing selected
  EXPECT_EQ(marks(), "010");
  EXPECT_EQ(selection(), "000");
  EXPECT_EQ(list().CurrentIndex(), 1);
  press(at(2, false));  // the text: selected, not marked
  EXPECT_EQ(marks(), "010");
  EXPECT_EQ(selection(), "001");
  EXPECT_TRUE(script_.opened.empty());

  // A double click on a check box: toggled by each press, so as it was; the entry opens.
  press(at(0, true));
  press(at(0, true), WM_LBUTTONDBLCLK);
  EXPECT_EQ(marks(), "010");
  ASSERT_EQ(script_.opened.size(), 1u);
  EXPECT_EQ(script_.opened[0].first, "C:\\d\\a.xls");
  EXPECT_EQ(script_.opened[0].second, shell::ShowState::Normal);

  // Below the entries, the current entry opens.
  RECT client{};
  GetClientRect(listHandle(), &client);
  press(MAKELPARAM(40, client.bottom - 3), WM_LBUTTONDBLCLK);
  ASSERT_EQ(script_.opened.size(), 2u);
  EXPECT_EQ(script_.opened[1].first, list().Path(static_cast<std::size_t>(list().CurrentIndex())));
}

TEST_F(WindowTest, DoubleClickOnAnEmptyListOpensNothing) {
  press(MAKELPARAM(40, 40), WM_LBUTTONDBLCLK);
  SendMessageW(listHandle(), WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  EXPECT_TRUE(script_.opened.empty());
}

TEST_F(WindowTest, SpaceTogglesTheCurrentEntryDeleteAsksEnterOpens) {
  fill("abc", "000", "010");
  SendMessageW(listHandle(), LB_SETCARETINDEX, 2, FALSE);
  key(VK_SPACE);
  EXPECT_EQ(marks(), "001");
  EXPECT_EQ(selection(), "010");
  key(VK_RETURN);
  ASSERT_EQ(script_.opened.size(), 1u);
  EXPECT_EQ(script_.opened[0].first, "C:\\d\\c.xls");
  script_.answers = {IDYES};
  key(VK_DELETE);
  ASSERT_EQ(script_.boxes.size(), 1u);
  EXPECT_EQ(script_.boxes[0].caption, kRemoveCaption);
  EXPECT_EQ(letters(), "ac");
}

TEST_F(WindowTest, ClosingAsksAndNoKeepsTheWindowAndTheList) {
  fill("ab", "10");
  script_.answers = {IDNO};
  click(104);  // "Завершить работу" asks what the close box asks
  ASSERT_EQ(script_.boxes.size(), 1u);
  EXPECT_EQ(script_.boxes[0].caption, L"Сообщение");
  EXPECT_EQ(script_.boxes[0].text, L"Вы действительно хотите выйти из программы?");
  EXPECT_EQ(script_.boxes[0].flags, kQuestion);
  EXPECT_TRUE(IsWindow(window_->Handle()));
  EXPECT_EQ(marks(), "10");

  script_.answers = {IDYES};
  const HWND handle = window_->Handle();
  SendMessageW(handle, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(handle));
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the message loop ends
}

TEST_F(WindowTest, FillFormOpensTheFirstChosenFileAndHelpTheManualBesideTheProgram) {
  script_.choices.push_back({L"C:\\d", L"a.xls", L"b.xls", L"c.xls"});
  click(101);
  ASSERT_EQ(script_.opened.size(), 1u);
  EXPECT_EQ(script_.opened[0].first, "C:\\d\\a.xls");
  EXPECT_EQ(script_.opened[0].second, shell::ShowState::Normal);
  EXPECT_EQ(list().Count(), 0u);  // the list is not touched

  script_.choices.push_back({});
  click(101);  // cancelled: nothing opens
  EXPECT_EQ(script_.opened.size(), 1u);

  click(109);  // with an empty list too
  ASSERT_EQ(script_.opened.size(), 2u);
  EXPECT_EQ(script_.opened[1].first, ExecutableDirectory() + "\\Руководство пользователя.doc");
  EXPECT_EQ(script_.opened[1].second, shell::ShowState::Restore);
}

TEST_F(WindowTest, RunWithoutMarkedDocumentsSaysSoOnce) {
  for (const char* marks : {"", "000"}) {
    SCOPED_TRACE(marks);
    list().Clear();
    script_.boxes.clear();
    fill(std::string("abc").substr(0, std::string(marks).size()), marks);
    click(103);
    ASSERT_EQ(script_.boxes.size(), 1u);
    EXPECT_EQ(script_.boxes[0].text, L"Выберите документ для проверки.");
    EXPECT_EQ(script_.boxes[0].caption, kApplicationTitle);
    EXPECT_EQ(script_.boxes[0].flags, static_cast<UINT>(MB_OK));  // no icon
    EXPECT_TRUE(script_.opened.empty());
  }
}

// A report that cannot be written ends the run in the error box: the
// message with its full stop, the stop icon, the application title.
TEST_F(WindowTest, RunWhoseReportCannotBeWrittenShowsTheErrorBoxAndGoesOn) {
  window_ = std::make_unique<TfrmMain>(*app_, EditionA(), TempFolder() + "\\missing\\Errors.txt",
                                       script_.Services());
  fill("a", "1");
  click(103);
  ASSERT_EQ(script_.boxes.size(), 1u);
  EXPECT_EQ(script_.boxes[0].caption, kApplicationTitle);
  EXPECT_EQ(script_.boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONSTOP));
  EXPECT_EQ(script_.boxes[0].text, L"Invalid filename.");
  EXPECT_TRUE(script_.opened.empty());  // the report is not opened
  EXPECT_TRUE(IsWindow(window_->Handle()));
}

TEST_F(WindowTest, DroppedFilesAndFoldersAreAppendedUnchecked) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(text::Utf8ToWide(TempFolder())) / L"drop";
  fs::remove_all(root);
  fs::create_directories(root / L"Папка" / L"вложенная");
  for (const fs::path& file : {root / L"одна.xls", root / L"Папка" / L"b.XLT", root / L"Папка" / L"note.txt",
                               root / L"Папка" / L"вложенная" / L"a.ods"})
    std::ofstream(file) << "x";
  fill("z", "1");

  // A drop as the shell hands it over: DROPFILES and the wide paths, each
  // ending in a NUL, the whole in a second one.
  std::wstring names = (root / L"одна.xls").wstring() + L'\0' + (root / L"Папка").wstring() + L'\0' +
                       (root / L"нет такого").wstring() + L'\0' + L'\0';
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  names.copy(reinterpret_cast<wchar_t*>(drop + 1), names.size());
  GlobalUnlock(memory);
  SendMessageW(window_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);

  ASSERT_EQ(list().Count(), 4u);
  EXPECT_EQ(marks(), "1000");
  EXPECT_EQ(list().Path(1), text::WideToUtf8((root / L"одна.xls").wstring()));
  EXPECT_EQ(list().Path(2), text::WideToUtf8((root / L"Папка" / L"b.XLT").wstring()));
  EXPECT_EQ(list().Path(3), text::WideToUtf8((root / L"Папка" / L"вложенная" / L"a.ods").wstring()));
  EXPECT_TRUE(window_->FilesChosen);
}

TEST(OpenDialogBuffer, OneFileOrAFolderWithNames) {
  struct Case {
    std::wstring buffer;  // as the dialog fills it, the final NUL added below
    std::vector<std::wstring> files;
  };
  const Case cases[] = {
      {std::wstring(L"C:\\d\\a.xls\0", 11), {L"C:\\d\\a.xls"}},
      {std::wstring(L"C:\\d\0a.xls\0b.xls\0", 17), {L"C:\\d\\a.xls", L"C:\\d\\b.xls"}},
      {std::wstring(L"C:\\\0a.xls\0b.xls\0", 16), {L"C:\\a.xls", L"C:\\b.xls"}},  // the root keeps one separator
      {std::wstring(L"\\\\srv\\share\0x.xlt\0y.xls\0", 24), {L"\\\\srv\\share\\x.xlt", L"\\\\srv\\share\\y.xls"}},
  };
  for (const Case& c : cases) {
    const std::wstring buffer = c.buffer + L'\0';
    EXPECT_EQ(TOpenDialog::FilesOf(buffer.c_str()), c.files) << text::WideToUtf8(c.files.front());
  }
}

TEST(StartDocuments, FilesAndFoldersAfterTheProgramOptionsLeftOut) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(text::Utf8ToWide(TempFolder())) / L"start";
  fs::remove_all(root);
  fs::create_directories(root / L"forms");
  for (const fs::path& file : {root / L"-dash.xls", root / L"plain.txt", root / L"forms" / L"f.xls"})
    std::ofstream(file) << "x";
  const std::vector<std::wstring> arguments = {
      L"zumt-a.exe", L"--help", L"-x", (root / L"plain.txt").wstring(), (root / L"none.xls").wstring(),
      (root / L"forms").wstring(), L"--", (root / L"-dash.xls").wstring()};
  const std::vector<std::string> expected = {text::WideToUtf8((root / L"plain.txt").wstring()),
                                             text::WideToUtf8((root / L"forms" / L"f.xls").wstring()),
                                             text::WideToUtf8((root / L"-dash.xls").wstring())};
  EXPECT_EQ(StartDocuments(arguments), expected);
}

}  // namespace
}  // namespace zumt::win32
