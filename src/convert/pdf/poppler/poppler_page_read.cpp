#include "poppler_page_read.hpp"

#include <ErrorCodes.h>
#include <Gfx.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <UnicodeMap.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <string_view>

#include "poppler_page_device.hpp"
#include "util/utf8.hpp"

namespace ostrel::convert {
namespace {

// The file's complaints are not the user's: a page poppler cannot read is reported as such.
void quiet(ErrorCategory, Goffset, const char*) {}

// Whether two characters have the same attributes, as poppler-glib compares them when it splits
// the text into runs: font, size, underline and colour. A font matches itself; a word has one
// size, underline and colour (its colour components finite), so two characters of one word differ
// by their fonts alone, or by a size that is not a number, which equals nothing.
bool same_attributes(const TextWord& a, int ai, const TextWord& b, int bi)
{
    const TextFontInfo* font_a = a.getFontInfo(ai);
    const TextFontInfo* font_b = b.getFontInfo(bi);
    if (font_a != font_b && !font_a->matches(font_b))
        return false;
    if (&a == &b)
        return a.getFontSize() == b.getFontSize();
    if (a.getFontSize() != b.getFontSize() || a.isUnderlined() != b.isUnderlined())
        return false;
    double ar = 0, ag = 0, ab = 0, br = 0, bg = 0, bb = 0;
    a.getColor(&ar, &ag, &ab);
    b.getColor(&br, &bg, &bb);
    return ar == br && ag == bg && ab == bb;
}

// How a page's text is written: not at all (`plain` false), as UTF-8 reads it back (each Unicode
// scalar value as itself), or through poppler's encoding.
struct TextEncoding {
    const UnicodeMap* map = nullptr;
    bool plain = false;
    bool utf8 = false;
};

bool is_scalar_value(Unicode c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Appends `c` to the text as poppler's text in its encoding reads back: a Unicode scalar value
// reads back from UTF-8 as itself; anything else is written and read back as poppler's text would
// be, so that the characters stay the same.
void append_char(const TextEncoding& encoding, Unicode c, std::u32string& text)
{
    if (!encoding.plain)
        return;
    if (encoding.utf8 && is_scalar_value(c)) {
        text.push_back(static_cast<char32_t>(c));
        return;
    }
    char bytes[8];
    const int length = encoding.map->mapUnicode(c, bytes, sizeof bytes);
    utf8::append_code_points(std::string_view(bytes, static_cast<std::size_t>(length)), text);
}

// The last character read, whose attributes the next one is compared with.
struct LastChar {
    const TextWord* word = nullptr;
    int index = 0;
};

// Reads the selected characters `begin` to `end` (at least one) of `word`, whose bounds are
// `x1, y1, x2, y2`: each character's box as TextWord::getCharBBox gives it (that call, one per
// character, cost more than the rest of reading it): along the word's line its edges, across it
// the word's bounds; a word turned by 180 or 270 degrees has its edges in reverse.
//
// Room for the word's boxes is made at once and filled through a pointer: a vector's end, stored
// anew with each box pushed, may be to the compiler any pointer the word holds, which it would
// read again for every character. The boxes are written field by field: one put together whole on
// the stack was read back in one piece, which the processor cannot forward from the stores and
// waits for.
void read_word_chars(const TextWord& word, int begin, int end, double x1, double y1, double x2, double y2,
                     const TextEncoding& encoding, LastChar& last, PdfReaderPage& out)
{
    const auto count = static_cast<std::size_t>(end - begin);
    const std::size_t first_box = out.char_boxes.size();
    out.char_boxes.resize(first_box + count);
    PdfReaderRect* box = out.char_boxes.data() + first_box;
    const Unicode* const chars = word.getChar(0);
    const int turn = word.getRotation();
    for (int k = begin; k < end; ++k, ++box) {
        append_char(encoding, chars[k], out.text);
        if (last.word == nullptr || !same_attributes(word, k, *last.word, last.index))
            out.font_runs.push_back(
                PdfFontRun{static_cast<int>(first_box) + (k - begin), 0, word.getFontSize()});
        last = LastChar{&word, k};
        switch (turn) {
        case 0: box->x1 = word.getEdge(k); box->y1 = y1; box->x2 = word.getEdge(k + 1); box->y2 = y2; break;
        case 1: box->x1 = x1; box->y1 = word.getEdge(k); box->x2 = x2; box->y2 = word.getEdge(k + 1); break;
        case 2: box->x1 = word.getEdge(k + 1); box->y1 = y1; box->x2 = word.getEdge(k); box->y2 = y2; break;
        case 3: box->x1 = x1; box->y1 = word.getEdge(k + 1); box->x2 = x2; box->y2 = word.getEdge(k); break;
        default: break; // an empty box
        }
    }
}

// The blank after word `a` when word `b` follows it on its line: the gap between the two as tall
// as `a`. On a line read from left to right that is from `a`'s end to `b`'s start; where `b`
// stands to the left of `a` (right-to-left words) it is from `b`'s end to `a`'s start, so that the
// blank lies between the two words on the page and not across them.
PdfReaderRect blank_between(double x1, double y1, double x2, double y2, const TextWord& b)
{
    double x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    b.getBBox(&x3, &y3, &x4, &y4);
    if (x3 < x1 && x4 <= x1)
        return PdfReaderRect{x4, y1, x1, y2};
    return PdfReaderRect{x2, y1, x3, y2};
}

// The page's characters, boxes and runs from poppler's own word list, the words pdftotext prints
// (flows, their blocks, their lines, their words): one box per character of each word, one for the
// blank after a word that has one and a word after it on its line, and one at each line end but
// the last (a point at the end of the line's last word); blanks and line ends belong to the run
// before them. The characters come in the order poppler holds them, right-to-left words too, with
// no controls around them: the layout puts every line in reading order from the boxes. (Reading the
// page as one whole selection instead skipped lines on pages poppler takes as right to left, and
// put their blanks one letter off.) Fills the text too, character by character as poppler's text
// in its encoding reads back; returns whether it could (poppler's encoding is Unicode).
bool read_words(const TextPage& text, const UnicodeMap* map, PdfReaderPage& out)
{
    TextEncoding encoding;
    encoding.map = map;
    encoding.plain = map != nullptr && map->isUnicode();
    encoding.utf8 = encoding.plain && std::strcmp(map->getEncodingName().c_str(), "UTF-8") == 0;
    LastChar last;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // the bounds of the last word read
    bool first_line = true;
    for (const TextFlow* flow = text.getFlows(); flow != nullptr; flow = flow->getNext()) {
        for (const TextBlock* block = flow->getBlocks(); block != nullptr; block = block->getNext()) {
            for (const TextLine* line = block->getLines(); line != nullptr; line = line->getNext()) {
                if (!first_line) {
                    append_char(encoding, U'\n', out.text);
                    if (!out.char_boxes.empty())
                        out.char_boxes.push_back(PdfReaderRect{x2, y2, x2, y2});
                }
                first_line = false;
                for (const TextWord* word = line->getWords(); word != nullptr; word = word->getNext()) {
                    word->getBBox(&x1, &y1, &x2, &y2);
                    if (word->getLength() > 0)
                        read_word_chars(*word, 0, word->getLength(), x1, y1, x2, y2, encoding, last, out);
                    if (word->hasSpaceAfter() && word->getNext() != nullptr) {
                        append_char(encoding, U' ', out.text);
                        out.char_boxes.push_back(blank_between(x1, y1, x2, y2, *word->getNext()));
                    }
                }
            }
        }
    }
    // A run begins at a character and takes every box up to the next run's first: the blanks and
    // line ends after its characters are its own.
    for (std::size_t r = 0; r < out.font_runs.size(); ++r) {
        const bool last_run = r + 1 == out.font_runs.size();
        out.font_runs[r].end_index =
            (last_run ? static_cast<int>(out.char_boxes.size()) : out.font_runs[r + 1].start_index) - 1;
    }
    return encoding.plain;
}

} // namespace

// The font objects of the document's pages by their object numbers, each read from the file once.
struct PopplerPageSource::FontObjects {
    std::map<std::pair<int, int>, Object> by_ref;
};

PopplerPageSource::PopplerPageSource(const std::string& bytes)
    : m_params(std::make_unique<GlobalParamsIniter>(quiet)), m_font_objects(std::make_unique<FontObjects>())
{
    // The document takes the stream over; the stream only reads the bytes.
    m_document = std::make_unique<PDFDoc>(
        new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull)));
}

int PopplerPageSource::open_error() const { return m_document->isOk() ? errNone : m_document->getErrorCode(); }

PopplerPageSource::~PopplerPageSource()
{
    m_font_objects.reset(); // objects of the document
    m_document.reset();     // before the settings it reads
}

// poppler reads a page's fonts anew for every page it draws, each font's object parsed from the
// file again: a simple font's widths alone are two hundred numbers and more, which cost about a
// twentieth of reading a page of text. The page's font dictionary is given the objects instead,
// read once for the document: poppler makes the same fonts of them (it tells a font given as an
// object by a hash of that object rather than by its number, which the text device never looks
// at). A font dictionary that is an object of its own is read once per page, as before, and put in
// the page's resources as it stands.
void PopplerPageSource::share_font_objects(Page& page)
{
    Dict* resources = page.getResourceDict();
    if (resources == nullptr)
        return;
    XRef* xref = m_document->getXRef();
    if (resources->lookupNF("Font").isRef()) {
        Object fonts = resources->lookup("Font");
        if (!fonts.isDict())
            return;
        resources->set("Font", std::move(fonts));
    }
    const Object& fonts = resources->lookupNF("Font");
    if (!fonts.isDict())
        return;
    Dict* by_name = fonts.getDict();
    for (int i = 0; i < by_name->getLength(); ++i) {
        const Object& entry = by_name->getValNF(i);
        if (!entry.isRef())
            continue;
        const Ref ref = entry.getRef();
        const std::pair<int, int> key{ref.num, ref.gen};
        auto found = m_font_objects->by_ref.find(key);
        if (found == m_font_objects->by_ref.end()) {
            Object font = entry.fetch(xref);
            if (!font.isDict())
                continue; // poppler reports it when it draws the page, as before
            // The parts of the font poppler reads for every page, where they are objects of their
            // own, are read once with it: its descriptor, widths, encoding and descendant font.
            // Streams (a ToUnicode map) stay references, and so do the descriptor's own entries:
            // poppler tells an embedded font by its file's object number.
            Dict* parts = font.getDict();
            for (const char* name : {"FontDescriptor", "Widths", "Encoding", "DescendantFonts"}) {
                if (!parts->lookupNF(name).isRef())
                    continue;
                Object part = parts->lookup(name);
                if (part.isDict() || part.isArray())
                    parts->set(name, std::move(part));
            }
            found = m_font_objects->by_ref.emplace(key, std::move(font)).first;
        }
        by_name->set(by_name->getKey(i), found->second.copy());
    }
}

int PopplerPageSource::page_count() const { return m_document->isOk() ? m_document->getNumPages() : 0; }

void PopplerPageSource::load_pages()
{
    if (page_count() > 0)
        m_document->getPage(m_document->getNumPages());
}

bool PopplerPageSource::read(int index, PdfReaderPage& out)
{
    out.text.clear();
    out.char_boxes.clear();
    out.font_runs.clear();
    out.image_areas.clear();
    if (index < 0 || index >= page_count())
        return false;
    Page* page = m_document->getPage(index + 1);
    if (page == nullptr)
        return false;
    share_font_objects(*page);
    const int turn = page->getRotate();
    out.rotated = turn == 90 || turn == 180 || turn == 270;
    const bool sideways = turn == 90 || turn == 270;
    out.width = sideways ? page->getCropHeight() : page->getCropWidth();
    out.height = sideways ? page->getCropWidth() : page->getCropHeight();

    PageDrawingDevice device(out.image_areas);
    // As poppler-glib draws a page for its text: 72 dots per inch (one per point), the crop box,
    // the page's own turn, its contents without its annotations.
    Gfx* gfx = page->createGfx(&device, 72.0, 72.0, 0, false, true, -1, -1, -1, -1, false, nullptr, nullptr);
    page->display(gfx);
    device.endPage();
    TextPage* text = device.takeText();
    delete gfx;

    if (!read_words(*text, globalParams->getTextEncoding(), out)) {
        const PDFRectangle whole(0, 0, out.width, out.height);
        const GooString* own = text->getSelectionText(&whole, selectionStyleGlyph);
        utf8::append_code_points(own->c_str(), out.text);
        delete own;
    }
    text->decRefCnt();
    // poppler-glib hands the text over as a C string: it ends at a NUL.
    out.text.resize(std::min(out.text.size(), out.text.find(U'\0')));
    return true;
}

} // namespace ostrel::convert
