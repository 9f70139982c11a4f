// Why each unknown document is unknown: the reason's code and sentence, as an observer of the run hears them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>

#include "verification/failing_documents.h"
#include "verification/verification_run.h"
#include "environment.h"

namespace zumt {
namespace {

TEST(UnknownReason, EveryCodeFromTheDocumentThatEarnsIt) {
  zumt::test::UseCLocale();
  const expect::TempDir dir("reasons");
  // The damaged, old-format and similar cases are workbooks made in dir for this test, beside the
  // fixture files.
  const expect::FailingDocuments made(dir);
  const struct Case {
    std::string path;
    const EditionProfile& edition;
    const char* code;  // "": an accepted form, no reason
    std::string text;  // the sentence, or how it starts when it ends with the reader's own words
    // When whole is false, text is only a prefix, and the reader's own message must follow it.
    bool whole;        // `text` is the whole sentence
  } cases[] = {
      {expect::FixturePath("form_failed.xls"), EditionA(), "", "", true},
      {expect::FixturePath("form_b_only.xls"), EditionB(), "", "", true},
      {expect::FixturePath("no_such_form.xls"), EditionA(), "missing", "файл не найден", true},
      {made.Folder(), EditionA(), "unreadable", "файл не удаётся прочитать: ", false},
      {expect::FixturePath("not_workbook.xls"), EditionA(), "not-a-workbook",
       "файл не является книгой электронной таблицы", true},
      {made.OldFormat(), EditionA(), "old-format",
       "книга сохранена в устаревшем формате, который не читается: ", false},
      {made.UnsupportedFormat(), EditionA(), "unsupported-format", "формат книги не поддерживается: ", false},
      {expect::FixturePath("form_encrypted_password.xlsx"), EditionA(), "password",
       "книга зашифрована паролем", true},
      {made.Damaged(), EditionA(), "damaged", "файл повреждён: ", false},
      {expect::FixturePath("form_no_data_adr.ods"), EditionA(), "no-data-adr", "в книге нет таблицы Data_Adr",
       true},
      {made.NoFormCode(), EditionA(), "no-form-code",
       "в таблице Data_Adr нет кода формы: нет строки P_OKUD или её значение Val пусто", true},
      {expect::FixturePath("form_b_only.xlsx"), EditionA(), "code-not-accepted",
       "код формы 0609541 не входит в список редакции A; его принимает редакция B", true},
      {expect::FixturePath("form_unknown_code.xls"), EditionB(), "code-not-accepted",
       "код формы 0999999 не входит в список редакции B", true},
      {expect::FixturePath("form_numeric_code.xls"), EditionA(), "code-not-accepted",
       "код формы 606024 не входит в список редакции A; похоже, код записан числом и потерял ведущие нули "
       "(0606024)",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case gets a fresh core for its edition, so the same file can be judged by edition A or
    // edition B.
    VerificationCore core(c.edition, dir / "Errors.txt");
    std::optional<DocumentOutcome> heard;
    RunServices services;
    services.DocumentDone = [&heard](const DocumentOutcome& done) { heard = done; };
    // The run covers one checked path, so the observer hears exactly one outcome.
    RunVerification(core, CheckedPaths({c.path}), services);
    ASSERT_TRUE(heard.has_value());
    // An empty code means the document was accepted. Such a document must be recognised and carry
    // no reason.
    EXPECT_EQ(heard->entry.recognised, *c.code == '\0');
    if (*c.code == '\0') {
      EXPECT_FALSE(heard->reason.has_value());
      continue;
    }
    ASSERT_TRUE(heard->reason.has_value());
    EXPECT_EQ(heard->reason->code, c.code);
    if (c.whole) {
      EXPECT_EQ(heard->reason->text, c.text);
    } else {
      // The sentence must start with the prefix and be longer than it, which proves the reader's
      // words were added.
      EXPECT_TRUE(heard->reason->text.starts_with(c.text)) << heard->reason->text;
      EXPECT_GT(heard->reason->text.size(), c.text.size()) << "the reader's words are missing";
    }
  }
}

// A connection that stays closed without saying why still gives a reason.
TEST(UnknownReason, AnUnexplainedFailureIsUnreadable) {
  // A default FormIdentification records no cause, yet ReasonFor still returns a non-empty
  // "unreadable" reason.
  FormIdentification found;
  const std::optional<UnknownReason> reason = ReasonFor(found, EditionA());
  ASSERT_TRUE(reason.has_value());
  EXPECT_EQ(reason->code, "unreadable");
  EXPECT_FALSE(reason->text.empty());
}

}  // namespace
}  // namespace zumt
