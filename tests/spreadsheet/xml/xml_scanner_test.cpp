// XmlScanner through XmlStream: what it takes, what it makes of it and what it refuses, however the bytes are cut.
#include "platform/spreadsheet/xml/xml_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/spreadsheet/spreadsheet_error.h"

namespace zumt::spreadsheet {
namespace {

// Every event as one line: "<{ns}local {ns}name=value ...>", "</{ns}local>",
// and the text between two markup events joined as "'text'".
class Log final : public XmlHandler {
 public:
  void StartElement(const XmlName& name, const XmlAttributes& attributes) override {
    Flush();
    std::vector<std::string> list;
    for (const XmlAttribute& a : attributes)
      list.push_back(" {" + std::string(a.name.ns) + "}" + std::string(a.name.local) + "=" + a.value);
    std::sort(list.begin(), list.end());
    text += "<{" + std::string(name.ns) + "}" + std::string(name.local);
    for (const std::string& a : list) text += a;
    text += ">";
  }
  void EndElement(const XmlName& name) override {
    Flush();
    text += "</{" + std::string(name.ns) + "}" + std::string(name.local) + ">";
  }
  void Text(std::string_view t) override { pending_ += t; }
  void Flush() {
    if (!pending_.empty()) text += "'" + pending_ + "'";
    pending_.clear();
  }
  std::string text;

 private:
  std::string pending_;
};

// The events of `xml` fed in the given pieces, or "fault: <detail> @<line>".
std::string Read(const std::vector<std::string_view>& pieces) {
  Log log;
  XmlStream stream("t.xml", log);
  try {
    for (std::string_view p : pieces) stream.Feed(p);
    stream.Finish();
  } catch (const SpreadsheetError&) {
    if (!stream.Fault()) throw;
    return "fault: " + stream.Fault()->detail + " @" + std::to_string(stream.Fault()->line);
  }
  log.Flush();
  return log.text;
}

// Reads `xml` whole, then cut in two at every position, then byte by byte:
// every way must come to the same.
std::string ReadAnyhow(const std::string& xml) {
  const std::string_view v(xml);
  const std::string whole = Read({v});
  for (std::size_t cut = 0; cut <= xml.size(); ++cut)
    EXPECT_EQ(Read({v.substr(0, cut), v.substr(cut)}), whole) << "cut at " << cut << " of " << xml;
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < xml.size(); ++i) bytes.push_back(v.substr(i, 1));
  EXPECT_EQ(Read(bytes), whole) << "byte by byte: " << xml;
  return whole;
}

struct Case {
  const char* what;
  std::string xml;
  std::string events;  // or "fault: ..."
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(ReadAnyhow(c.xml), c.events) << c.what;
}

TEST(XmlScanner, NamespacesAndTheirScope) {
  Check({
      {"default and prefixed, redeclared and back out of scope",
       R"(<r xmlns="urn:d" xmlns:p="urn:p"><p:a p:x="1" y="2"/><b xmlns="urn:e"><c/></b>)"
       R"(<p:d xmlns:p="urn:q"/><p:e/></r>)",
       "<{urn:d}r><{urn:p}a {urn:p}x=1 {}y=2></{urn:p}a><{urn:e}b><{urn:e}c></{urn:e}c></{urn:e}b>"
       "<{urn:q}d></{urn:q}d><{urn:p}e></{urn:p}e></{urn:d}r>"},
      {"a declaration applies to its own element and attributes",
       R"(<p:a p:x="1" xmlns:p="urn:p"/>)", "<{urn:p}a {urn:p}x=1></{urn:p}a>"},
      {"the default namespace undeclared", R"(<a xmlns="urn:a"><b xmlns=""><c/></b></a>)",
       "<{urn:a}a><{}b><{}c></{}c></{}b></{urn:a}a>"},
      {"xml is bound by definition", R"(<a xml:lang="ru" xmlns:xml="http://www.w3.org/XML/1998/namespace"/>)",
       "<{}a {http://www.w3.org/XML/1998/namespace}lang=ru></{}a>"},
      {"names outside ASCII", "<\xC3\xA9:\xD0\xB6 xmlns:\xC3\xA9=\"urn:e\"/>", "<{urn:e}\xD0\xB6></{urn:e}\xD0\xB6>"},
      {"a prefix out of scope", R"(<a><b xmlns:p="urn:p"/><p:c/></a>)", "fault: unbound prefix @1"},
      {"an attribute's prefix undeclared", R"(<a p:x="1"/>)", "fault: unbound prefix @1"},
      {"two prefixes, one namespace, one attribute name",
       R"(<a xmlns:p="u" xmlns:q="u" p:x="1" q:x="2"/>)", "fault: duplicate attribute @1"},
      {"a prefix undeclared", R"(<a xmlns:p=""/>)", "fault: must not undeclare prefix @1"},
      {"xml bound elsewhere", R"(<a xmlns:xml="urn:x"/>)",
       "fault: reserved prefix (xml) must not be undeclared or bound to another namespace name @1"},
      {"xmlns declared", R"(<a xmlns:xmlns="urn:x"/>)",
       "fault: reserved prefix (xmlns) must not be declared or undeclared @1"},
      {"the xml namespace under another prefix", R"(<a xmlns:p="http://www.w3.org/XML/1998/namespace"/>)",
       "fault: prefix must not be bound to one of the reserved namespace names @1"},
      {"two colons", R"(<a:b:c xmlns:a="u"/>)", "fault: not well-formed (invalid token) @1"},
      {"an empty local name", R"(<a: xmlns:a="u"/>)", "fault: not well-formed (invalid token) @1"},
  });
}

TEST(XmlScanner, ReferencesAndCharacters) {
  Check({
      {"predefined entities and character references",
       "<a x=\"&lt;&#65;&#x42;&#9;\">&amp;&lt;&gt;&apos;&quot;&#1046;&#x10FFFF;&#x0000041;</a>",
       "<{}a {}x=<AB\t>'&<>'\"\xD0\x96\xF4\x8F\xBF\xBF" "A'</{}a>"},
      {"UTF-8 of every length", "<a x=\"\xD0\x96\">\xE2\x82\xAC\xF0\x9D\x84\x9E\xC2\x80</a>",
       "<{}a {}x=\xD0\x96>'\xE2\x82\xAC\xF0\x9D\x84\x9E\xC2\x80'</{}a>"},
      {"an entity no DTD declares", "<a>&lol;</a>", "fault: undefined entity @1"},
      {"a reference without its semicolon", "<a>&#x41</a>", "fault: not well-formed (invalid token) @1"},
      {"a reference to NUL", "<a>&#0;</a>", "fault: reference to invalid character number @1"},
      {"a reference to a surrogate", "<a x=\"&#xD800;\"/>", "fault: reference to invalid character number @1"},
      {"a reference past Unicode", "<a>&#x110000;</a>", "fault: reference to invalid character number @1"},
      {"a reference to U+FFFE", "<a>&#65534;</a>", "fault: reference to invalid character number @1"},
      {"a control character", "<a>\x01</a>", "fault: not well-formed (invalid token) @1"},
      {"an overlong form", "<a>\xC0\x80</a>", "fault: not well-formed (invalid token) @1"},
      {"a surrogate in UTF-8", "<a>\xED\xA0\x80</a>", "fault: not well-formed (invalid token) @1"},
      {"U+FFFF in UTF-8", "<a>\xEF\xBF\xBF</a>", "fault: not well-formed (invalid token) @1"},
      {"past U+10FFFF", "<a>\xF4\x90\x80\x80</a>", "fault: not well-formed (invalid token) @1"},
      {"a stray continuation byte in a value", "<a x=\"\x80\"/>", "fault: not well-formed (invalid token) @1"},
      {"a character cut by the end", "<a>\xD0", "fault: partial character @1"},
      {"a name character outside the name tables", "<a\xC2\xA0/>", "fault: not well-formed (invalid token) @1"},
  });
}

TEST(XmlScanner, SectionsCommentsInstructionsAndLineEnds) {
  Check({
      {"CDATA as it stands, ']]>' split over two sections",
       "<a><![CDATA[<b>&amp;]]]]><![CDATA[>]]>]]</a>", "<{}a>'<b>&amp;]]>]]'</{}a>"},
      {"comments and instructions, inside and around the root",
       "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<!-- c --><?pi x?>\n"
       "<a><!-- - --><?t?>x<?xml-u  v ?>y<!----></a><!--e-->\n<?z?> ",
       "<{}a>'xy'</{}a>"},
      {"CR LF and CR are LF in text, space in values (references kept)",
       "<a x=\"1\r\n2\r3\t4\n5&#13;&#10;\">l1\r\nl2\rl3\n<![CDATA[c\r\nd\r]]>&#13;</a>",
       "<{}a {}x=1 2 3 4 5\r\n>'l1\nl2\nl3\nc\nd\n\r'</{}a>"},
      {"white space in tags, either quote", "\xEF\xBB\xBF<a  x = '1\"'\n\ty=\"'2\" ></a\n>",
       "<{}a {}x=1\" {}y='2></{}a>"},
      {"']]>' in text", "<a>]]></a>", "fault: not well-formed (invalid token) @1"},
      {"'--' in a comment", "<a><!-- a -- b --></a>", "fault: not well-formed (invalid token) @1"},
      {"a comment ending '--->'", "<a><!-- a ---></a>", "fault: not well-formed (invalid token) @1"},
      {"an XML declaration not first", "<a><?xml version=\"1.0\"?></a>",
       "fault: XML or text declaration not at start of entity @1"},
      {"a target 'xml' in another case", "<a><?XmL x?></a>", "fault: not well-formed (invalid token) @1"},
      {"an instruction's target with a colon", "<a><?p:q?></a>", "fault: not well-formed (invalid token) @1"},
      {"CDATA before the root", "<![CDATA[x]]><a/>", "fault: syntax error @1"},
      {"a CDATA section left open", "<a><![CDATA[x", "fault: unclosed CDATA section @1"},
  });
}

TEST(XmlScanner, WellFormedness) {
  Check({
      {"tags that do not match, on the third line", "<a>\r\n\n<b></c></a>", "fault: mismatched tag @3"},
      {"a second root", "<a/><b/>", "fault: junk after document element @1"},
      {"text after the root", "<a/>\nx", "fault: junk after document element @2"},
      {"text before the root", "x<a/>", "fault: not well-formed (invalid token) @1"},
      {"nothing", "", "fault: no element found @1"},
      {"only a prolog", "<?xml version=\"1.0\"?>\n<!-- -->", "fault: no element found @2"},
      {"an element left open", "<a><b></b>", "fault: no element found @1"},
      {"a tag cut short", "<a><b x=\"1", "fault: unclosed token @1"},
      {"a name repeated", "<a x=\"1\" x=\"2\"/>", "fault: duplicate attribute @1"},
      {"attributes not parted", "<a x=\"1\"y=\"2\"/>", "fault: not well-formed (invalid token) @1"},
      {"a value unquoted", "<a x=1/>", "fault: not well-formed (invalid token) @1"},
      {"'<' in a value", "<a x=\"<\"/>", "fault: not well-formed (invalid token) @1"},
      {"a space after '<'", "< a/>", "fault: not well-formed (invalid token) @1"},
      {"a name starting with a digit", "<1a/>", "fault: not well-formed (invalid token) @1"},
      {"a document type", "<!DOCTYPE a><a/>", "fault: document type declarations are not allowed @1"},
      {"a document type inside the root", "<a><!DOCTYPE a></a>", "fault: not well-formed (invalid token) @1"},
  });
}

// Start tags with the names of one before them take its resolved names:
// only the very same names in the very same bindings may.
TEST(XmlScanner, TagsOfARepeatedShape) {
  Check({
      {"one byte of an attribute name differs from the tag before",
       R"(<r xmlns:p="urn:p"><c p:ab="1" s="x"/><c p:ac="2" s="x"/><c p:ab="3" t="x"/><c p:ab="4" s="x"/></r>)",
       "<{}r><{}c {urn:p}ab=1 {}s=x></{}c><{}c {urn:p}ac=2 {}s=x></{}c><{}c {urn:p}ab=3 {}t=x></{}c>"
       "<{}c {urn:p}ab=4 {}s=x></{}c></{}r>"},
      {"the element's name differs in one byte", R"(<r><ab x="1"/><ac x="2"/><ab x="3"/></r>)",
       "<{}r><{}ab {}x=1></{}ab><{}ac {}x=2></{}ac><{}ab {}x=3></{}ab></{}r>"},
      {"a sibling's name extended, shortened, or going on outside ASCII",
       "<r><ab/><abc/><ab.c/><ab/><a/><ab\xC3\xA9/><ab x=\"1\"/></r>",
       "<{}r><{}ab></{}ab><{}abc></{}abc><{}ab.c></{}ab.c><{}ab></{}ab><{}a></{}a><{}ab\xC3\xA9></{}ab\xC3\xA9>"
       "<{}ab {}x=1></{}ab></{}r>"},
      {"first children that differ from the first child of the element before",
       R"(<r><a><b x="1"/></a><a><bc/></a><a><b y="2"/></a><a><b x="3"/><b/></a><a/></r>)",
       "<{}r><{}a><{}b {}x=1></{}b></{}a><{}a><{}bc></{}bc></{}a><{}a><{}b {}y=2></{}b></{}a>"
       "<{}a><{}b {}x=3></{}b><{}b></{}b></{}a><{}a></{}a></{}r>"},
      {"siblings with the same local name under other prefixes",
       R"(<r xmlns:p="urn:p" xmlns:q="urn:q"><p:a/><q:a/><p:a/><pa/></r>)",
       "<{}r><{urn:p}a></{urn:p}a><{urn:q}a></{urn:q}a><{urn:p}a></{urn:p}a><{}pa></{}pa></{}r>"},
      {"an attribute more or fewer", R"(<r><c x="1"/><c x="1" y="2"/><c/><c x="3"/></r>)",
       "<{}r><{}c {}x=1></{}c><{}c {}x=1 {}y=2></{}c><{}c></{}c><{}c {}x=3></{}c></{}r>"},
      {"shapes that share their element and first attribute, in turns",
       R"(<r><c a="1" b="2"/><c a="1"/><c a="1" b="2" d="3"/><c a="1" d="3"/><c a="1" b="2"/><c a="1" d="4"/></r>)",
       "<{}r><{}c {}a=1 {}b=2></{}c><{}c {}a=1></{}c><{}c {}a=1 {}b=2 {}d=3></{}c><{}c {}a=1 {}d=3></{}c>"
       "<{}c {}a=1 {}b=2></{}c><{}c {}a=1 {}d=4></{}c></{}r>"},
      {"a name repeated after two shapes with the same start",
       R"(<r><c a="1" b="2"/><c a="1" d="2"/><c a="1" b="2" b="3"/></r>)", "fault: duplicate attribute @1"},
      {"a prefix rebound between two tags of the same shape",
       R"(<r xmlns:p="urn:1"><p:c p:x="1"/><s xmlns:p="urn:2"><p:c p:x="2"/></s><p:c p:x="3"/></r>)",
       "<{}r><{urn:1}c {urn:1}x=1></{urn:1}c><{}s><{urn:2}c {urn:2}x=2></{urn:2}c></{}s>"
       "<{urn:1}c {urn:1}x=3></{urn:1}c></{}r>"},
      {"the default namespace changed for the same element name",
       R"(<r><c/><s xmlns="urn:d"><c/></s><c/></r>)",
       "<{}r><{}c></{}c><{urn:d}s><{urn:d}c></{urn:d}c></{urn:d}s><{}c></{}c></{}r>"},
      {"a declaration in a tag of a known shape",
       R"(<r xmlns:p="urn:1"><c p:x="1"/><c p:x="2" xmlns:p="urn:2"/></r>)",
       "<{}r><{}c {urn:1}x=1></{}c><{}c {urn:2}x=2></{}c></{}r>"},
      {"a prefix out of scope in a tag shaped as one before",
       R"(<r><s xmlns:p="urn:p"><c p:x="1"/></s><c p:x="1"/></r>)", "fault: unbound prefix @1"},
      {"a name repeated where the tag before had two", R"(<r><c ab="1" ac="2"/><c ab="1" ab="2"/></r>)",
       "fault: duplicate attribute @1"},
      {"an expanded name repeated where the tag before had two",
       R"(<r xmlns:p="u" xmlns:q="u"><c p:x="1" q:y="2"/><c p:x="1" q:x="2"/></r>)",
       "fault: duplicate attribute @1"},
  });
}

// A tag shaped as its sibling before is read in one pass while it is
// written plainly; any other way of writing it is read the long way, to
// the same events and the same faults.
TEST(XmlScanner, TagsShapedAsTheirSiblingWrittenOtherwise) {
  const std::string a(2300, 'a'), b(2300, 'b');
  Check({
      {"either quote, more or other white space, an end tag instead of '/>'",
       "<r><c a=\"1\" b='2'/><c a='3'  b=\"4\"/><c\ta=\"5\"\r\nb=\"6\" /><c a=\"7\" b=\"8\" ></c></r>",
       "<{}r><{}c {}a=1 {}b=2></{}c><{}c {}a=3 {}b=4></{}c><{}c {}a=5 {}b=6></{}c><{}c {}a=7 {}b=8></{}c></{}r>"},
      {"values that are no plain run: a reference, white space, a quote, two-byte and three-byte characters",
       "<r><c a=\"1\" b=\"2\"/><c a=\"x&amp;y\" b=\"2\"/><c a=\"1\" b=\"t\tu\"/><c a=\"it's\" b='\"'/>"
       "<c a=\"\xD0\xB6\" b=\"\xE2\x82\xAC\"/><c a = \"1\" b=\"2\"/></r>",
       "<{}r><{}c {}a=1 {}b=2></{}c><{}c {}a=x&y {}b=2></{}c><{}c {}a=1 {}b=t u></{}c><{}c {}a=it's {}b=\"></{}c>"
       "<{}c {}a=\xD0\xB6 {}b=\xE2\x82\xAC></{}c><{}c {}a=1 {}b=2></{}c></{}r>"},
      {"values longer than the room kept for them, then plain ones again",
       "<r><c a=\"1\" b=\"2\"/><c a=\"" + a + "\" b=\"" + b + "\"/><c a=\"3\" b=\"4\"/></r>",
       "<{}r><{}c {}a=1 {}b=2></{}c><{}c {}a=" + a + " {}b=" + b + "></{}c><{}c {}a=3 {}b=4></{}c></{}r>"},
      {"attributes not parted by white space", R"(<r><c a="1" b="2"/><c a="1"b="2"/></r>)",
       "fault: not well-formed (invalid token) @1"},
      {"'/' without '>'", "<r><c a=\"1\"/>\n<c a=\"1\"/ ></r>", "fault: not well-formed (invalid token) @2"},
      {"'<' in a value", "<r><c a=\"1\"/>\n<c a=\"<\"/></r>", "fault: not well-formed (invalid token) @2"},
      {"a control character in a value", "<r><c a=\"1\"/><c a=\"\x01\"/></r>",
       "fault: not well-formed (invalid token) @1"},
      {"an attribute without a value", R"(<r><c a="1"/><c a/></r>)", "fault: not well-formed (invalid token) @1"},
      {"a name repeated after the names of the tag before", "<r>\n<c a=\"1\"\n b=\"2\"/>\n<c a=\"1\"\n b=\"2\" b=\"3\"/></r>",
       "fault: duplicate attribute @4"},
      {"a value not closed at the end", R"(<r><c a="1"/><c a="1)", "fault: unclosed token @1"},
  });
}

// Character data and values are read 16 bytes at a time where the processor
// can: two-byte sequences are taken whole there, anything else goes byte by
// byte, wherever the blocks and the pieces happen to end.
TEST(XmlScanner, RunsOfTwoByteCharacters) {
  const auto zhe = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\xD0\x96";
    return s;
  };
  // The run starting at every offset from a block's start.
  std::string xml = "<r>", events = "<{}r>";
  for (int k = 0; k <= 16; ++k) {
    const std::string lead(static_cast<std::size_t>(k), 'x');
    xml += "<t>" + lead + zhe(12) + "</t><v x=\"" + lead + zhe(12) + "\"/>";
    events += "<{}t>'" + lead + zhe(12) + "'</{}t><{}v {}x=" + lead + zhe(12) + "></{}v>";
  }
  xml += "</r>", events += "</{}r>";
  const std::string invalid = "fault: not well-formed (invalid token) @";
  Check({
      {"runs at every offset from a block's start, in text and values", xml, events},
      {"other characters and line ends amid a run",
       "<r>" + zhe(6) + "\xE2\x82\xAC" + zhe(6) + "\xF0\x9D\x84\x9E\r\n" + zhe(6) + "\t<v x='" + zhe(7) + "\"" +
           zhe(7) + "\t'/></r>",
       "<{}r>'" + zhe(6) + "\xE2\x82\xAC" + zhe(6) + "\xF0\x9D\x84\x9E\n" + zhe(6) + "\t'<{}v {}x=" + zhe(7) + "\"" +
           zhe(7) + " ></{}v></{}r>"},
      {"a run ending in a lead byte before markup", "<r>" + zhe(7) + "x\xD0</r>", invalid + "1"},
      {"an invalid continuation inside a run", "<r>" + zhe(9) + "\xD0\x41" + zhe(9) + "</r>", invalid + "1"},
      {"a lead followed by a lead", "<r>" + zhe(5) + "\xD0\xD0\x96</r>", invalid + "1"},
      {"a continuation byte without its lead", "<r>" + zhe(5) + "\x96" + zhe(5) + "</r>", invalid + "1"},
      {"an overlong form amid a run", "<r>" + zhe(5) + "\xC1\xBF" + zhe(5) + "</r>", invalid + "1"},
      {"a control character after a run, on the second line", "<r>\n" + zhe(9) + "\x01</r>", invalid + "2"},
      {"']]>' after a run", "<r>" + zhe(7) + "]]></r>", invalid + "1"},
      {"an invalid continuation in a value's run", "<r x=\"" + zhe(9) + "\xD0\x41\"/>", invalid + "1"},
      {"a run cut by the end of the document", "<r>" + zhe(9) + "\xD0", "fault: partial character @1"},
  });
}

// Documents in other encodings go to expat, which converts or refuses them;
// a declaration XmlScanner does not take whole goes there too.
TEST(XmlScanner, OtherEncodingsAreExpats) {
  Check({
      {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x=\"\xE9\">\xE9</a>",
       "<{}a {}x=\xC3\xA9>'\xC3\xA9'</{}a>"},
      {"UTF-16 with its byte order mark", std::string("\xFF\xFE<\0a\0/\0>\0", 10), "<{}a></{}a>"},
      {"a version XmlScanner does not know", "<?xml version=\"x\"?><a/>", "<{}a></{}a>"},
      {"a declaration without a version", "<?xml encoding=\"UTF-8\"?><a/>",
       "fault: XML declaration not well-formed @1"},
      {"an encoding expat does not know", "<?xml version=\"1.0\" encoding=\"x-none\"?><a/>",
       "fault: unknown encoding @1"},
  });
}

// A token far longer than the pieces it comes in is carried over whole, and
// the bytes each start tag takes are counted across the cuts.
TEST(XmlScanner, LongTokensAcrossManyPieces) {
  class Marks final : public XmlHandler {
   public:
    void StartElement(const XmlName&, const XmlAttributes& attributes) override {
      at.push_back(EventBytes());
      if (const char* v = attributes.Get("v")) value = v;
    }
    void EndElement(const XmlName&) override {}
    void Text(std::string_view t) override { text += t; }
    std::vector<XmlByteRange> at;
    std::string value;
    std::string text;
  };
  const std::string big(300000, 'v');
  const std::string xml = "<a><!--" + big + "--><b v=\"" + big + "\"/><![CDATA[" + big + "]]></a>";
  Marks m;
  XmlStream stream("t.xml", m);
  for (std::size_t i = 0; i < xml.size(); i += 1000) stream.Feed(std::string_view(xml).substr(i, 1000));
  stream.Finish();
  ASSERT_EQ(m.at.size(), 2u);
  EXPECT_EQ(m.at[1].from, 3 + 4 + big.size() + 3);
  EXPECT_EQ(m.at[1].to - m.at[1].from, big.size() + 9);
  EXPECT_EQ(m.value, big);
  EXPECT_EQ(m.text, big);
}

// A token beyond the cap is refused as it grows, not kept in memory.
TEST(XmlScanner, AnAbsurdTokenIsRefused) {
  Log log;
  XmlStream stream("t.xml", log);
  stream.Feed("<a><!--");
  const std::string piece(1 << 20, 'x');
  try {
    for (std::size_t fed = 0; fed <= XmlStream::kMaxToken; fed += piece.size()) stream.Feed(piece);
    ADD_FAILURE() << "no error";
  } catch (const SpreadsheetError&) {
    ASSERT_TRUE(stream.Fault().has_value());
    EXPECT_NE(stream.Fault()->detail.find("token longer than"), std::string::npos);
  }
}

}  // namespace
}  // namespace zumt::spreadsheet
