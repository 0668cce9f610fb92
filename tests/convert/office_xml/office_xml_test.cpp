// The Office XML helpers: limited reads of package entries (bombs and damaged entries), the pull
// reader's events and its safety on hostile documents, references, spaced text, attributes and
// numbers.

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "convert/office_xml/office_text.hpp"
#include "convert/office_xml/package_pictures.hpp"
#include "convert/office_xml/xml_reader.hpp"
#include "convert/office_xml/zip_package.hpp"
#include "convert/office_xml/office_zip_writer.hpp"
#include "support/temp_dir.hpp"
#include "util/content_hash.hpp"

namespace ostrel::convert::office_xml_test {

using testing::TempDir;
using testing::write_zip_fixture;

// Opens a package that the test expects to be readable and moves it out of the result. EXPECT is
// used because GoogleTest's ASSERT macros work only in functions that return void.
ZipPackage open_fixture(const std::filesystem::path& path)
{
    auto package = ZipPackage::open(path);
    EXPECT_TRUE(package) << package.error().message();
    return std::move(*package);
}

TEST(OfficeZipEntries, LimitIsInclusiveAndNeverExceeded)
{
    TempDir dir;
    const auto path = dir / "big.zip";
    // Two entries sit on either side of the limit: one of exactly kMaxXmlPartBytes and one a
    // single byte longer.
    write_zip_fixture(path, {{"exact", std::string(kMaxXmlPartBytes, 'a'), true},
                             {"over", std::string(kMaxXmlPartBytes + 1, 'a'), true},
                             {"small", "hello"}});
    auto package = open_fixture(path);
    auto exact = read_zip_entry_limited(package.open_entry("exact"), kMaxXmlPartBytes);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->size(), kMaxXmlPartBytes);
    // An entry over the limit gives no value at all rather than its first part, so a caller can't
    // mistake cut text for the whole.
    EXPECT_FALSE(read_zip_entry_limited(package.open_entry("over"), kMaxXmlPartBytes));
    // The same boundary with small numbers: the five bytes of "hello" pass a limit of 5 and fail a
    // limit of 4.
    EXPECT_EQ(read_zip_entry_limited(package.open_entry("small"), 5), "hello");
    EXPECT_FALSE(read_zip_entry_limited(package.open_entry("small"), 4));
    // A missing entry can be handed straight to the reader, which gives no value, so has_entry
    // need not be asked first.
    EXPECT_FALSE(read_zip_entry_limited(package.open_entry("missing"), 100));
    EXPECT_FALSE(package.has_entry("missing"));
    EXPECT_TRUE(package.has_entry("small"));
    EXPECT_FALSE(package.has_entry("SMALL")) << "names are case-sensitive";
}

TEST(OfficeZipEntries, DamagedEntryIsAbsentAndTextMustBeUtf8)
{
    TempDir dir;
    const auto path = dir / "damaged.zip";
    // The marker has to appear in the file as it stands to be found below, so its entry is written
    // with the flag set, which keeps it uncompressed.
    const std::string marker = "0123456789-stored-entry-bytes";
    // \xE9 at the end of bad.xml is a lead byte with nothing after it, which is not valid UTF-8.
    // That entry's checksum is right, so only the text check can refuse it.
    write_zip_fixture(path, {{"word/document.xml", marker, true}, {"bad.xml", "caf\xE9", true}, {"ok.xml", "<a/>"}});
    {
        // Opened for both reading and writing, so the contents are kept and a single byte can be
        // replaced. The enclosing block closes the file, and so writes the change out, before the
        // package is opened.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // The iterators read from the stream's buffer and leave its state flags alone, so reaching
        // the end does not make the seekp below fail.
        std::string bytes((std::istreambuf_iterator<char>(file)), {});
        const auto at = bytes.find(marker);
        ASSERT_NE(at, std::string::npos);
        file.seekp(static_cast<std::streamoff>(at));
        file.put('X'); // the checksum no longer matches
    }
    auto package = open_fixture(path);
    EXPECT_FALSE(read_zip_entry_limited(package.open_entry("word/document.xml"), kMaxXmlPartBytes));
    // read_zip_text adds the UTF-8 check to the plain read, so it gives nothing here although the
    // bytes themselves are intact.
    EXPECT_FALSE(read_zip_text(package, "bad.xml"));
    EXPECT_EQ(read_zip_text(package, "ok.xml"), "<a/>");
}

// The pictures read ahead are what the walk would read itself: each entry's bytes and their hash,
// a damaged one unreadable, one past the size limit too large, taken once; an entry outside the
// folder, or gone when the walk asks for it first, is left to the walk.
TEST(PackagePictures, EachEntryIsReadAsTheWalkWouldReadItAndTakenOnce)
{
    TempDir dir;
    const auto path = dir / "pictures.odt";
    std::vector<testing::ZipFixtureEntry> entries{{"content.xml", "<office:document-content/>"}};
    // Sizes run from 1008 to 1047 bytes with the signature, and the letter changes with the
    // number, so a picture returned under another's name would not match. Every second one has the
    // flag set, so both ways of writing an entry are covered.
    for (int picture = 0; picture < 40; ++picture)
        entries.push_back({"Pictures/pic-" + std::to_string(picture) + ".png",
                           "\x89PNG\r\n\x1a\n" + std::string(1000 + picture, static_cast<char>('a' + picture % 26)),
                           picture % 2 == 0});
    const std::string marker = "damaged-picture-bytes-0123456789";
    entries.push_back({"Pictures/damaged.png", marker, true});
    // One byte past the picture limit.
    entries.push_back({"Pictures/too-large.png", std::string(kMaxImageBytes + 1, 'x'), false});
    entries.push_back({"Other/outside.png", "\x89PNG\r\n\x1a\n outside"});
    write_zip_fixture(path, entries);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), {});
        // Breaks the damaged picture's checksum in the same way as in the test above; this works
        // only because that entry is written uncompressed.
        file.seekp(static_cast<std::streamoff>(bytes.find(marker)));
        file.put('X');
    }
    auto package = open_fixture(path);
    // The function chooses by name which entries are read ahead; here that is everything under
    // Pictures/.
    PackagePictures pictures(path, package, [](std::string_view name) { return name.starts_with("Pictures/"); },
                             new_cancel_flag());
    // Asks from the last picture to the first, the reverse of the order they were written in.
    // Whether a picture has been read ahead by then depends on timing, so the loop accepts either
    // outcome and checks the contents only when there are some.
    for (int picture = 39; picture >= 0; --picture) {
        const std::string name = "Pictures/pic-" + std::to_string(picture) + ".png";
        auto read = pictures.take(name);
        // A direct read of the same entry is the reference for both the bytes and the hash.
        auto direct = read_zip_entry_limited(package.open_entry(name), kMaxImageBytes);
        ASSERT_TRUE(direct);
        if (!read)
            continue; // the walk came first: it reads it itself
        // `read` is a variant: a std::string of bytes on success, another alternative when the
        // entry could not be used.
        const auto* bytes = std::get_if<std::string>(&read->read);
        ASSERT_TRUE(bytes) << name;
        EXPECT_EQ(*bytes, *direct) << name;
        EXPECT_EQ(read->sha256_hex, sha256_hex(*direct)) << name;
        // Taking hands the picture over, so a second request for the same name finds nothing.
        EXPECT_FALSE(pictures.take(name)) << "taken once";
    }
    // Either outcome is accepted here too: nothing if the test asked first, otherwise the
    // ImageOverSizeLimit alternative, which also stands for an entry whose checksum fails.
    if (auto damaged = pictures.take("Pictures/damaged.png")) {
        EXPECT_TRUE(std::holds_alternative<ImageOverSizeLimit>(damaged->read)) << "unreadable, as the walk reads it";
    }
    EXPECT_FALSE(pictures.take("Pictures/too-large.png")) << "past the limit: the walk refuses it itself";
    EXPECT_FALSE(pictures.take("Other/outside.png"));
    EXPECT_FALSE(pictures.take("Pictures/missing.png"));
}

// The readers keep at most 32 MiB of pictures read and not taken: with 40 pictures of 1 MiB and
// none taken, the last ones are left unread (the walk then reads them itself), and the ones taken
// are whole. Pictures read ahead and never taken do not keep the readers
// from ending.
TEST(PackagePictures, ReadsAheadAtMostAWindowOfPicturesNotYetTaken)
{
    TempDir dir;
    const auto path = dir / "many-pictures.odt";
    // 40 pictures of a little over 1 MiB exceed the 32 MiB window by about 8 MiB, so the last one
    // can't be reached while none has been taken.
    constexpr int kPictures = 40;
    std::vector<testing::ZipFixtureEntry> entries{{"content.xml", "<office:document-content/>"}};
    for (int picture = 0; picture < kPictures; ++picture)
        entries.push_back({"Pictures/pic-" + std::to_string(picture) + ".png",
                           "\x89PNG\r\n\x1a\n" + std::string(1024 * 1024, static_cast<char>('a' + picture % 26)), true});
    write_zip_fixture(path, entries);
    auto package = open_fixture(path);
    {
        PackagePictures pictures(path, package, [](std::string_view name) { return name.starts_with("Pictures/"); },
                                 new_cancel_flag());
        // Time for readers without a bound to reach the last picture; with one they stop well before.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // This has to be the first take, since taking a picture makes room in the window and would
        // let the readers move on.
        EXPECT_FALSE(pictures.take("Pictures/pic-39.png")) << "read ahead past the window";
        // Stops before the last picture, which was already asked for above. Each of the others may
        // have been read ahead or not, but one that was has to be complete.
        for (int picture = 0; picture < kPictures - 1; ++picture) {
            const std::string name = "Pictures/pic-" + std::to_string(picture) + ".png";
            if (auto read = pictures.take(name)) {
                const auto* bytes = std::get_if<std::string>(&read->read);
                ASSERT_TRUE(bytes) << name;
                EXPECT_EQ(*bytes, *read_zip_entry_limited(package.open_entry(name), kMaxImageBytes)) << name;
            }
        }
    }
    // Read ahead and never taken: the readers stop at the window and end with the object.
    PackagePictures untaken(path, package, [](std::string_view name) { return name.starts_with("Pictures/"); },
                            new_cancel_flag());
    // Gives the readers time to start and fill the window. The test then passes by ending:
    // `untaken` is destroyed first, before the package and the folder declared ahead of it, and a
    // reader still waiting for room would make its destructor hang.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(OfficeZipEntries, OpenFailsWithReadableErrors)
{
    TempDir dir;
    const auto missing = ZipPackage::open(dir / "none.docx");
    ASSERT_FALSE(missing);
    // A missing file is reported with the system's own wording, so the user sees the cause.
    EXPECT_NE(missing.error().message().find("No such file or directory"), std::string::npos) << missing.error().message();
    dir.write("plain.docx", "this is not a zip archive at all");
    const auto plain = ZipPackage::open(dir / "plain.docx");
    ASSERT_FALSE(plain);
    // For a file that is no archive, only the presence of a message is checked, not its wording.
    EXPECT_FALSE(plain.error().message().empty());
}

// The events of a document as one line each: "<name" start, "<name/" empty, ">name" end,
// "'text'" text, "[text]" CDATA, "!message" error.
std::string events_of(std::string_view document)
{
    // Flattens the reader's events into one string, so a test can compare a whole document at
    // once. An error adds a bare "!" after the events seen so far and ends the string.
    XmlReader reader(document);
    std::string out;
    while (true) {
        switch (reader.next()) {
        case XmlEvent::StartElement: out += "<" + std::string(reader.name()) + " "; break;
        case XmlEvent::EmptyElement: out += "<" + std::string(reader.name()) + "/ "; break;
        case XmlEvent::EndElement: out += ">" + std::string(reader.name()) + " "; break;
        case XmlEvent::Text: out += "'" + std::string(reader.text()) + "' "; break;
        case XmlEvent::CData: out += "[" + std::string(reader.text()) + "] "; break;
        case XmlEvent::EndOfDocument: return out;
        case XmlEvent::Error: return out + "!";
        }
    }
}

TEST(OfficeXmlReader, EventsOfWellFormedDocuments)
{
    struct Case {
        const char* document;
        const char* events;
    };
    // Character references and the predefined entities are decoded inside one text event. A
    // reference to an entity declared in the document comes as a text event of its own,
    // unexpanded, so "a&e;b" gives three. Blank text is kept, comments and processing instructions
    // give no event, a prefix without a declaration is accepted, and <b/> is told apart from
    // <c></c>.
    const Case cases[] = {
        {"<w:p xmlns:w=\"u\"><w:r><w:t xml:space=\"preserve\"> a b </w:t></w:r></w:p>",
         "<w:p <w:r <w:t ' a b ' >w:t >w:r >w:p "},
        {"<a>  </a>", "<a '  ' >a "},
        {"<a><b/><c></c></a>", "<a <b/ <c >c >a "},
        {"<a>x &amp; &lt;y&gt; &#65;&#x4a;</a>", "<a 'x & <y> AJ' >a "},
        {"<a><![CDATA[<raw>]]><!-- note --><?pi x?></a>", "<a [<raw>] >a "},
        {"<undeclared:p>t</undeclared:p>", "<undeclared:p 't' >undeclared:p "},
        {"<!DOCTYPE r [<!ENTITY e \"expanded\">]><r>a&e;b</r>", "<r 'a' '&e;' 'b' >r "},
    };
    for (const auto& one : cases)
        EXPECT_EQ(events_of(one.document), one.events) << one.document;
}

TEST(OfficeXmlReader, BrokenDocumentsEndInAnErrorWithTheParsersMessage)
{
    // In turn: a wrong end tag, an entity that XML does not predefine, input ending inside a tag,
    // no input at all, and a second root element.
    const char* broken[] = {"<a><b></a>", "<a>&nbsp;</a>", "<a", "", "<a></a><b/>"};
    for (const char* document : broken) {
        ::testing::internal::CaptureStderr();
        // Capturing starts before the reader is made, so anything printed while it is being set up
        // would be caught as well.
        XmlReader reader(document);
        XmlEvent event = reader.next();
        while (event != XmlEvent::EndOfDocument && event != XmlEvent::Error)
            event = reader.next();
        const std::string stderr_text = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(event, XmlEvent::Error) << document;
        EXPECT_FALSE(reader.error_message().empty()) << document;
        // Asking again after an error is allowed and gives the error again, so a loop that misses
        // it once still ends.
        EXPECT_EQ(reader.next(), XmlEvent::Error) << "an error stays";
        EXPECT_EQ(stderr_text, "") << "the parser's messages never reach standard error";
    }
}

TEST(OfficeXmlReader, HostileDocumentsAreNeitherExpandedNorFetched)
{
    // Each entity is ten times the one before: a is 10 characters, b is 100, and h is 100 million.
    // The four references would make 400 million characters if expanded, while left as they are
    // they take 12.
    const std::string laughs =
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
        "<r>&h;&h;&h;&h;</r>";
    // One entity names a local file and the other a network address, so loading external entities
    // would show up either as that file's text or as a connection attempt.
    const std::string external =
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\"><!ENTITY n SYSTEM \"http://127.0.0.1:9/x\">]>"
        "<r>&x;&n;</r>";
    for (const std::string& document : {laughs, external}) {
        ::testing::internal::CaptureStderr();
        XmlReader reader(document);
        std::string text;
        XmlEvent event = reader.next();
        // Either ending is accepted: what matters is the text delivered on the way, not whether
        // the document is rejected.
        while (event != XmlEvent::EndOfDocument && event != XmlEvent::Error) {
            if (event == XmlEvent::Text)
                text += reader.text();
            event = reader.next();
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_LT(text.size(), 100u) << "no entity is expanded";
        // "root:" is how the account file usually begins, so finding it would mean that the file
        // had been read.
        EXPECT_EQ(text.find("root:"), std::string::npos);
    }
}

TEST(OfficeXmlReader, AttributesByLocalNameAndToggles)
{
    // The order of the elements matters, because the checks below step through them one at a time.
    XmlReader reader("<r xmlns:w=\"u\" xmlns:v=\"v\">"
                     "<w:x w:val=\"one\" v:val=\"two\"/><x val=\"plain\"/><x other=\"1\"/>"
                     "<b/><b w:val=\"0\"/><b w:val=\"off\"/><b w:val=\"false\"/><b w:val=\" off \"/>"
                     "<b w:val=\"Off\"/><b w:val=\"\"/><b w:val=\"1\"/><b w:val=\"OFF\"/>"
                     "<e w:val=\"a &amp; b\"/></r>");
    // Moves to the next start or empty element, passing over text and end tags. Call it only while
    // an element is left, as neither the end nor an error stops the loop.
    auto next_element = [&] {
        XmlEvent event = reader.next();
        while (event != XmlEvent::StartElement && event != XmlEvent::EmptyElement)
            event = reader.next();
    };
    next_element(); // r
    next_element();
    // The lookup ignores prefixes, so w:val and v:val both match "val" and the one written first
    // is returned.
    EXPECT_EQ(attribute_value(reader, "val"), "one") << "the first of two prefixes wins";
    EXPECT_EQ(local_name(reader.name()), "x");
    next_element();
    EXPECT_EQ(attribute_value(reader, "val"), "plain");
    next_element();
    EXPECT_EQ(attribute_value(reader, "val"), std::nullopt);
    // One value for each b element, in order. A missing attribute means on; "0", "off" and "false"
    // mean off, also with blanks around them. Case counts, so "Off" and "OFF" are on, as are the
    // empty value and "1".
    const bool toggles[] = {true, false, false, false, false, true, true, true, true};
    for (bool expected : toggles) {
        next_element();
        EXPECT_EQ(toggle_value(reader), expected) << attribute_value(reader, "val").value_or("(none)");
    }
    next_element();
    EXPECT_EQ(attribute_value(reader, "val"), "a & b") << "libxml2 decodes attribute values";
    // With more than one colon, the part after the last one is the local name.
    EXPECT_EQ(local_name("a:b:c"), "c");
    EXPECT_EQ(local_name("plain"), "plain");
}

TEST(OfficeText, EntityReferences)
{
    // Whatever can't be resolved is put back as written, between & and ;. That covers an
    // upper-case X, a sign, missing or bad digits, zero, a surrogate (D800), a value above 10FFFF,
    // and unknown names. 4294967296 is one more than 32 bits hold and must not wrap to 0. A byte
    // that is not UTF-8 is dropped, leaving "&;".
    const std::pair<const char*, const char*> cases[] = {
        {"#65", "A"}, {"#x41", "A"}, {"#x4a", "J"}, {"#x4A", "J"}, {"#x1F600", "\xF0\x9F\x98\x80"},
        {"#X41", "&#X41;"}, {"#", "&#;"}, {"#x", "&#x;"}, {"#+65", "&#+65;"}, {"#-65", "&#-65;"},
        {"#0", "&#0;"}, {"#xD800", "&#xD800;"}, {"#x110000", "&#x110000;"}, {"#4294967296", "&#4294967296;"},
        {"#xZZ", "&#xZZ;"}, {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"},
        {"LT", "&LT;"}, {"nbsp", "&nbsp;"}, {"\xFF", "&;"},
    };
    for (const auto& [content, expected] : cases)
        EXPECT_EQ(resolve_entity_reference(content), expected) << content;
}

TEST(OfficeText, AppendSpacedAndNumbers)
{
    std::string buffer;
    // The added text is trimmed, and a single space goes before it only when the buffer already
    // holds something. Text of blanks alone adds nothing, not even the space.
    append_spaced(buffer, "  a ");
    EXPECT_EQ(buffer, "a");
    append_spaced(buffer, "b");
    EXPECT_EQ(buffer, "a b");
    append_spaced(buffer, "   \n");
    EXPECT_EQ(buffer, "a b");
    // The buffer's closing space stays and the separator is added after it, which makes two.
    std::string ends_in_space = "x ";
    append_spaced(ends_in_space, "y");
    EXPECT_EQ(ends_in_space, "x  y") << "the buffer's own end is not inspected";

    // 4294967295 is the largest value accepted; anything above it gives no value instead of
    // wrapping. A leading plus is allowed, but blanks, a minus sign, trailing letters and a plus
    // without digits are refused.
    const std::pair<const char*, std::optional<std::uint32_t>> numbers[] = {
        {"4294967295", 4294967295u}, {"4294967296", std::nullopt}, {" 7", std::nullopt}, {"7 ", std::nullopt},
        {"+7", 7u}, {"", std::nullopt}, {"+", std::nullopt}, {"-1", std::nullopt}, {"0", 0u}, {"1a", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : numbers)
        EXPECT_EQ(parse_u32_value(text), expected) << text;
}

} // namespace ostrel::convert::office_xml_test
