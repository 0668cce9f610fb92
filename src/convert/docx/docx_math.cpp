/*
 * Turns the Office Math markup (OMML) of a docx formula into TeX in two stages. OmmlCapture builds
 * a tree of nodes from paired start() and end() calls with text() between them, keeping the path
 * of open elements on a stack. omml_to_tex() then walks the finished tree with a TexWriter, whose
 * of() picks a method by element name, and these methods call of() again for their parts. The TeX
 * grows bottom up: join() keeps a control word from running into the next letter, and tidy() trims
 * surplus blanks. An element, bracket or accent with no known TeX sets the writer's failed flag,
 * which makes the whole result nullopt.
 */
#include "convert/docx/docx_math.hpp"

#include <algorithm>
#include <utility>

#include "util/utf8.hpp"

namespace ostrel::convert {

// The formula's own element is opened here, not by start(), so m_open holds at least one node from
// the beginning and back() is valid in text() and end().
OmmlCapture::OmmlCapture(std::string name) : m_display(name == "oMathPara")
{
    m_open.push_back(OmmlNode{std::move(name), std::nullopt, {}, {}});
}

// Opens an element inside the innermost open one. Each call needs its own end(), also when the
// element lies past the depth limit.
void OmmlCapture::start(std::string_view name, std::optional<std::string> val)
{
    // With the stack full, elements are counted instead of stored. Two nested starts bring
    // m_ignored_depth to 2, the next two end() calls bring it back to 0, and the third closes a
    // stored node again. Without the count, those end() calls would close nodes that are still
    // open.
    if (m_ignored_depth > 0 || m_open.size() >= kMaxOmmlDepth) {
        ++m_ignored_depth;
        // Stays set after the count has returned to 0, so the loss of content remains known.
        m_too_deep = true;
        return;
    }
    m_open.push_back(OmmlNode{std::string(name), std::move(val), {}, {}});
}

void OmmlCapture::text(std::string_view text)
{
    // Text counts only directly inside a "t" element, so blanks and line breaks between other
    // elements stay out of the tree. Text that arrives in several calls is appended piece by
    // piece.
    if (m_ignored_depth == 0 && m_open.back().name == "t")
        m_open.back().text += text;
}

// Returns true when the call closes the formula's own element, which means that the tree is
// complete; closing an inner or an ignored element gives false.
bool OmmlCapture::end()
{
    if (m_ignored_depth > 0) {
        --m_ignored_depth;
        return false;
    }
    // The root is not popped: it stays as the single entry of m_open and holds the finished tree.
    if (m_open.size() == 1)
        return true;
    // The node is moved out and popped first, so that back() then is its parent. Siblings close in
    // document order, and so the children keep that order.
    OmmlNode node = std::move(m_open.back());
    m_open.pop_back();
    m_open.back().children.push_back(std::move(node));
    return false;
}

// The helpers have a namespace of their own: this file is compiled together with its neighbours.
namespace omml_tex {

// One row of a table: a character and the TeX written for it. The text is a view, so it has to
// point to storage that outlives the table, as the string literals below do.
struct Symbol {
    char32_t code_point;
    std::string_view tex;
};

// Symbols of a formula's text by their TeX names.
constexpr Symbol kSymbols[] = {
    {U'\u03B1', "\\alpha"}, {U'\u03B2', "\\beta"}, {U'\u03B3', "\\gamma"}, {U'\u03B4', "\\delta"},
    {U'\u03B5', "\\varepsilon"}, {U'\u03F5', "\\epsilon"}, {U'\u03B6', "\\zeta"}, {U'\u03B7', "\\eta"},
    {U'\u03B8', "\\theta"}, {U'\u03D1', "\\vartheta"}, {U'\u03B9', "\\iota"}, {U'\u03BA', "\\kappa"},
    {U'\u03BB', "\\lambda"}, {U'\u03BC', "\\mu"}, {U'\u03BD', "\\nu"}, {U'\u03BE', "\\xi"}, {U'\u03BF', "o"},
    {U'\u03C0', "\\pi"}, {U'\u03D6', "\\varpi"}, {U'\u03C1', "\\rho"}, {U'\u03F1', "\\varrho"},
    {U'\u03C3', "\\sigma"}, {U'\u03C2', "\\varsigma"}, {U'\u03C4', "\\tau"}, {U'\u03C5', "\\upsilon"},
    {U'\u03C6', "\\varphi"}, {U'\u03D5', "\\phi"}, {U'\u03C7', "\\chi"}, {U'\u03C8', "\\psi"}, {U'\u03C9', "\\omega"},
    {U'\u0393', "\\Gamma"}, {U'\u0394', "\\Delta"}, {U'\u0398', "\\Theta"}, {U'\u039B', "\\Lambda"},
    {U'\u039E', "\\Xi"}, {U'\u03A0', "\\Pi"}, {U'\u03A3', "\\Sigma"}, {U'\u03A5', "\\Upsilon"},
    {U'\u03A6', "\\Phi"}, {U'\u03A8', "\\Psi"}, {U'\u03A9', "\\Omega"},
    {U'\u2212', "-"}, {U'\u00D7', "\\times"}, {U'\u00F7', "\\div"}, {U'\u00B7', "\\cdot"}, {U'\u22C5', "\\cdot"},
    {U'\u00B1', "\\pm"}, {U'\u2213', "\\mp"}, {U'\u2264', "\\le"}, {U'\u2265', "\\ge"}, {U'\u2260', "\\ne"},
    {U'\u2248', "\\approx"}, {U'\u2261', "\\equiv"}, {U'\u223C', "\\sim"}, {U'\u2245', "\\cong"},
    {U'\u221D', "\\propto"}, {U'\u226A', "\\ll"}, {U'\u226B', "\\gg"}, {U'\u221E', "\\infty"},
    {U'\u2202', "\\partial"}, {U'\u2207', "\\nabla"}, {U'\u2208', "\\in"}, {U'\u2209', "\\notin"},
    {U'\u220B', "\\ni"}, {U'\u2282', "\\subset"}, {U'\u2286', "\\subseteq"}, {U'\u2283', "\\supset"},
    {U'\u2287', "\\supseteq"}, {U'\u222A', "\\cup"}, {U'\u2229', "\\cap"}, {U'\u2205', "\\emptyset"},
    {U'\u2200', "\\forall"}, {U'\u2203', "\\exists"}, {U'\u00AC', "\\neg"}, {U'\u2227', "\\wedge"},
    {U'\u2228', "\\vee"}, {U'\u2192', "\\to"}, {U'\u2190', "\\leftarrow"}, {U'\u2194', "\\leftrightarrow"},
    {U'\u21D2', "\\Rightarrow"}, {U'\u21D0', "\\Leftarrow"}, {U'\u21D4', "\\Leftrightarrow"},
    {U'\u21A6', "\\mapsto"}, {U'\u2026', "\\ldots"}, {U'\u22EF', "\\cdots"}, {U'\u22EE', "\\vdots"},
    {U'\u22F1', "\\ddots"}, {U'\u2032', "'"}, {U'\u2033', "''"}, {U'\u00B0', "^{\\circ}"}, {U'\u2218', "\\circ"},
    {U'\u2295', "\\oplus"}, {U'\u2297', "\\otimes"}, {U'\u211D', "\\mathbb{R}"}, {U'\u2115', "\\mathbb{N}"},
    {U'\u2124', "\\mathbb{Z}"}, {U'\u211A', "\\mathbb{Q}"}, {U'\u2102', "\\mathbb{C}"}, {U'\u210F', "\\hbar"},
    {U'\u2113', "\\ell"}, {U'\u2211', "\\sum"}, {U'\u222B', "\\int"}, {U'\u220F', "\\prod"}, {U'\u221A', "\\surd"},
    {U'\u2217', "*"}, {U'\u27E8', "\\langle"}, {U'\u27E9', "\\rangle"}, {U'\u2009', "\\,"}, {U'\u2006', "\\,"},
    {U'\u200A', "\\,"}, {U'\u2005', "\\:"}, {U'\u2004', "\\;"}, {U'\u2003', "\\quad"}, {U'\u00A0', "~"},
    {U'\u200B', ""}, {U'{', "\\{"}, {U'}', "\\}"}, {U'#', "\\#"}, {U'%', "\\%"}, {U'&', "\\&"}, {U'$', "\\$"},
    {U'_', "\\_"}, {U'\\', "\\backslash"}, {U'^', "\\hat{}"}, {U'~', "\\sim"},
};

// The n-ary operators, by their character.
constexpr Symbol kOperators[] = {
    {U'\u2211', "\\sum"}, {U'\u220F', "\\prod"}, {U'\u2210', "\\coprod"}, {U'\u222B', "\\int"}, {U'\u222C', "\\iint"},
    {U'\u222D', "\\iiint"}, {U'\u222E', "\\oint"}, {U'\u222F', "\\oiint"}, {U'\u22C3', "\\bigcup"},
    {U'\u22C2', "\\bigcap"}, {U'\u22C1', "\\bigvee"}, {U'\u22C0', "\\bigwedge"}, {U'\u2A01', "\\bigoplus"},
    {U'\u2A02', "\\bigotimes"}, {U'\u2A00', "\\bigodot"}, {U'\u2A04', "\\biguplus"},
};

// Accents, by their combining character or the spacing character writers also give.
constexpr Symbol kAccents[] = {
    {U'\u0302', "\\hat"}, {U'^', "\\hat"}, {U'\u02C6', "\\hat"},
    {U'\u0303', "\\tilde"}, {U'~', "\\tilde"}, {U'\u02DC', "\\tilde"},
    {U'\u0304', "\\bar"}, {U'\u0305', "\\bar"}, {U'\u00AF', "\\bar"}, {U'\u203E', "\\bar"},
    {U'\u0307', "\\dot"}, {U'\u02D9', "\\dot"}, {U'\u0308', "\\ddot"}, {U'\u00A8', "\\ddot"},
    {U'\u20DB', "\\dddot"}, {U'\u20D7', "\\vec"}, {U'\u2192', "\\vec"},
    {U'\u0306', "\\breve"}, {U'\u02D8', "\\breve"}, {U'\u030C', "\\check"}, {U'\u02C7', "\\check"},
    {U'\u0301', "\\acute"}, {U'\u00B4', "\\acute"}, {U'\u0300', "\\grave"}, {U'`', "\\grave"},
};

// Delimiters, by their character.
constexpr Symbol kDelimiters[] = {
    {U'(', "("}, {U')', ")"}, {U'[', "["}, {U']', "]"}, {U'|', "|"}, {U'{', "\\{"}, {U'}', "\\}"},
    {U'\u2016', "\\|"}, {U'\u27E8', "\\langle"}, {U'\u27E9', "\\rangle"}, {U'\u2329', "\\langle"},
    {U'\u232A', "\\rangle"}, {U'\u230A', "\\lfloor"}, {U'\u230B', "\\rfloor"}, {U'\u2308', "\\lceil"},
    {U'\u2309', "\\rceil"}, {U'/', "/"},
};

// Relations are written with a blank on each side; binary operators too, where something stands
// before them in their run.
constexpr std::string_view kRelations[] = {"=", "<", ">", "\\le", "\\ge", "\\ne", "\\approx", "\\equiv", "\\sim",
                                           "\\cong", "\\propto", "\\ll", "\\gg", "\\in", "\\notin", "\\ni",
                                           "\\subset", "\\subseteq", "\\supset", "\\supseteq", "\\to",
                                           "\\leftarrow", "\\leftrightarrow", "\\Rightarrow", "\\Leftarrow",
                                           "\\Leftrightarrow", "\\mapsto"};
// Compared after the translation by kSymbols, so U+2212 counts as "-" here and is spaced like the
// ASCII hyphen.
constexpr std::string_view kBinaries[] = {"+", "-", "\\pm", "\\mp", "\\times", "\\div", "\\cdot"};

// The entries carry no backslash, since the callers put one in front. A new entry must therefore
// also be the name of a command that TeX knows; other names go through \operatorname.
constexpr std::string_view kFunctionNames[] = {
    "sin", "cos", "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan", "sinh", "cosh", "tanh", "coth",
    "log", "ln", "lg", "exp", "lim", "liminf", "limsup", "max", "min", "sup", "inf", "det", "dim", "ker", "deg",
    "gcd", "arg", "hom", "Pr"};

// The first matching row wins. An unlisted character gives nullopt, which is not the same as empty
// TeX: U+200B is listed with "" and disappears, while the caller decides about an unlisted one.
template <std::size_t N>
std::optional<std::string_view> lookup(const Symbol (&table)[N], char32_t code_point)
{
    for (const Symbol& symbol : table)
        if (symbol.code_point == code_point)
            return symbol.tex;
    return std::nullopt;
}

// Compares whole strings, so "\le" does not match "\leftarrow" and "sin x" is not the name "sin".
template <std::size_t N>
bool is_one_of(const std::string_view (&table)[N], std::string_view text)
{
    for (const std::string_view entry : table)
        if (entry == text)
            return true;
    return false;
}

// ASCII letters only, whatever the locale: these are the characters that make up a TeX control
// word, and a digit or a UTF-8 byte ends one.
bool is_letter(char letter) { return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'); }

// Whether `tex` ends in a control word ("\alpha"), which a letter after it would lengthen.
bool ends_in_control_word(std::string_view tex)
{
    // Steps back over the letters at the end; what stands before them decides.
    std::size_t index = tex.size();
    while (index > 0 && is_letter(tex[index - 1]))
        --index;
    // There must be at least one letter, so "\{" gives false. Two backslashes in a row are a line
    // break, and letters after them are ordinary text, not part of a command.
    return index < tex.size() && index > 0 && tex[index - 1] == '\\' && (index < 2 || tex[index - 2] != '\\');
}

// Appends `piece`, with a blank where a control word would otherwise run into a letter.
void join(std::string& out, std::string_view piece)
{
    // "\alpha" and "x" give "\alpha x", because "\alphax" would be another command. "\alpha" and
    // "2" need no blank.
    if (!piece.empty() && is_letter(piece.front()) && ends_in_control_word(out))
        out += ' ';
    out += piece;
}

// Lets callers count and compare characters instead of bytes: a Greek alpha is two bytes in UTF-8
// but one element here.
std::u32string code_points(std::string_view text)
{
    std::u32string out;
    utf8::append_code_points(text, out);
    return out;
}

// A property's value: `<m:xPr><m:name m:val="..."/></m:xPr>`. Absent when the element is missing;
// an element without a value gives the empty text.
std::optional<std::string> property(const OmmlNode& node, std::string_view properties, std::string_view name)
{
    // Looks only at the node's own property block, not deeper, so a property of a formula nested
    // inside is not taken for this node's. The first entry of that name wins.
    for (const OmmlNode& child : node.children) {
        if (child.name != properties)
            continue;
        for (const OmmlNode& entry : child.children)
            if (entry.name == name)
                return entry.val.value_or("");
    }
    return std::nullopt;
}

// An on/off property: on when present without a value or with any value but "0", "off", "false".
bool switched_on(const OmmlNode& node, std::string_view properties, std::string_view name)
{
    const auto value = property(node, properties, name);
    return value && *value != "0" && *value != "off" && *value != "false";
}

// The one character a property names, or `fallback` when it names none.
char32_t property_char(const OmmlNode& node, std::string_view properties, std::string_view name, char32_t fallback)
{
    const auto value = property(node, properties, name);
    if (!value)
        return fallback;
    const std::u32string points = code_points(*value);
    // An element with an empty value gives U'\0', not the fallback. For brackets the difference
    // matters: a missing begChr means "(", an empty one means no bracket at all.
    return points.empty() ? U'\0' : points.front();
}

// Gives the first child of that name, or nullptr. The pointer leads into the node's own list of
// children and is valid only as long as that list is unchanged.
const OmmlNode* child_named(const OmmlNode& node, std::string_view name)
{
    for (const OmmlNode& child : node.children)
        if (child.name == name)
            return &child;
    return nullptr;
}

// Matches property blocks such as "rPr" or "fPr". They are no content of the formula; the methods
// that need them read them through property().
bool is_properties(std::string_view name) { return name.size() > 2 && name.ends_with("Pr"); }

// Elements that add nothing to the TeX. "del" and "moveFrom" are here while "ins" and "moveTo" are
// transparent, so a formula with tracked changes reads as if they were accepted.
bool is_ignored(std::string_view name)
{
    static constexpr std::string_view kIgnored[] = {"bookmarkStart", "bookmarkEnd", "proofErr", "permStart",
                                                    "permEnd", "lastRenderedPageBreak", "del", "moveFrom",
                                                    "commentRangeStart", "commentRangeEnd", "commentReference"};
    for (const std::string_view ignored : kIgnored)
        if (name == ignored)
            return true;
    return is_properties(name);
}

// Containers that are written as their children and nothing more. The named parts of a structure,
// such as "num" or "sup", are among them, which is why part() can hand them to of().
bool is_transparent(std::string_view name)
{
    static constexpr std::string_view kTransparent[] = {"oMath", "e", "num", "den", "sub", "sup", "deg", "lim",
                                                        "fName", "box", "ins", "moveTo", "sdt", "sdtContent",
                                                        "smartTag", "customXml", "argSz"};
    for (const std::string_view transparent : kTransparent)
        if (name == transparent)
            return true;
    return false;
}

// A single character, or a control word alone, stands as a script or a base without braces.
bool is_atom(std::string_view tex)
{
    // The excluded characters have a meaning of their own in TeX or, like the blank, would be
    // skipped, so they cannot stand for an argument. "x" and "2" pass, "12" does not.
    if (code_points(tex).size() == 1)
        return tex.front() != '\\' && tex.front() != '{' && tex.front() != '}' && tex.front() != '^' &&
               tex.front() != '_' && tex.front() != ' ';
    // The backslash must be followed by letters up to the end: "\pi" passes, "\{" and "\hat{x}" do
    // not.
    if (tex.size() > 1 && tex.front() == '\\') {
        for (std::size_t index = 1; index < tex.size(); ++index)
            if (!is_letter(tex[index]))
                return false;
        return true;
    }
    return false;
}

// A run's look: its style ("sty": "p" upright, "b" bold, "i" italic, "bi" both) and its script
// ("scr": double-struck, script, fraktur...; "roman" is the plain one).
struct RunLook {
    std::string style;
    std::string script;
    bool operator==(const RunLook&) const = default;
};

// A run that names the "roman" script and one that names no script get equal looks, so they can be
// written together and compare equal to RunLook{} if they have no style either.
RunLook look_of(const OmmlNode& run)
{
    RunLook look{property(run, "rPr", "sty").value_or(""), property(run, "rPr", "scr").value_or("")};
    if (look.script == "roman")
        look.script.clear();
    return look;
}

// Letters and digits take a run's look; operators and brackets look the same in every style.
bool takes_look(char32_t code_point)
{
    // The last range covers the Greek letters, from capital alpha to the lunate epsilon.
    return (code_point >= U'a' && code_point <= U'z') || (code_point >= U'A' && code_point <= U'Z') ||
           (code_point >= U'0' && code_point <= U'9') || (code_point >= U'\u0391' && code_point <= U'\u03F5');
}

bool is_ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char letter) { return static_cast<unsigned char>(letter) < 0x80; });
}

// The command that gives letters a look; empty for the look letters have without one (italic,
// which a single italic letter has anyway).
std::string_view look_command(const RunLook& look, std::string_view letters)
{
    // The script is tested before the style, so a run that is both "fraktur" and "b" becomes
    // \mathfrak.
    static constexpr std::pair<std::string_view, std::string_view> kScripts[] = {
        {"double-struck", "\\mathbb"}, {"script", "\\mathcal"}, {"fraktur", "\\mathfrak"},
        {"sans-serif", "\\mathsf"}, {"monospace", "\\mathtt"}};
    for (const auto& [script, command] : kScripts)
        if (look.script == script)
            return command;
    if (look.style == "p")
        return "\\mathrm";
    if (look.style == "b")
        return is_ascii(letters) ? "\\mathbf" : "\\boldsymbol"; // \\mathbf leaves Greek letters as they are
    if (look.style == "bi")
        return "\\boldsymbol";
    // Counts characters, not bytes, so a single italic Greek letter stays bare. Two or more
    // letters need \mathit to be set as one word and not as a product.
    if (look.style == "i" && code_points(letters).size() > 1)
        return "\\mathit";
    return "";
}

// Letters of runs of one look, written together: "\\mathbf{AB}" for two bold runs.
struct LookedLetters {
    RunLook look;
    std::string letters;
    // Number of runs that gave letters. write_looked() takes the letters for a name only if this
    // is 1.
    std::size_t runs = 0;
};

// The index of the brace that closes the one at `open`, or npos.
std::size_t closing_brace(std::string_view tex, std::size_t open)
{
    // The character at "open" has to be the opening brace, since the depth starts at 0 and is
    // raised by it.
    std::size_t depth = 0;
    for (std::size_t index = open; index < tex.size(); ++index) {
        if (tex[index] == '\\') {
            // Skips the escaped character, so "\{" and "\}" do not change the depth.
            ++index;
        } else if (tex[index] == '{') {
            ++depth;
        } else if (tex[index] == '}' && --depth == 0) {
            return index;
        }
    }
    return std::string_view::npos;
}

// Whether `tex` is one command with one argument ("\\mathbf{v}", "\\hat{x}") and nothing after it.
bool is_command_with_argument(std::string_view tex)
{
    // Starts behind the backslash and stops at the first character that is no letter. In "\hat{x}"
    // that is the brace at 4, whose partner at 6 is the last character, so the result is true. In
    // "\frac{a}{b}" the first argument closes before the end, so it is false.
    std::size_t index = 1;
    while (index < tex.size() && is_letter(tex[index]))
        ++index;
    return tex.starts_with('\\') && index > 1 && index < tex.size() && tex[index] == '{' &&
           closing_brace(tex, index) == tex.size() - 1;
}

// Whether `tex` is `command` with one argument and nothing after it.
bool is_one_command(std::string_view tex, std::string_view command)
{
    // Asking for the brace right after the command keeps a longer command with the same beginning
    // from matching.
    return tex.size() > command.size() && tex.starts_with(command) && tex[command.size()] == '{' &&
           closing_brace(tex, command.size()) == tex.size() - 1;
}

// One writer serves one formula. Its only state is the failed flag; everything else passes through
// return values and arguments. The calls nest as deep as the tree does, which OmmlCapture bounds
// through kMaxOmmlDepth.
class TexWriter {
public:
    // Set by the methods and not cleared by them. They go on with an empty string after a failure,
    // so the text is usable only if this is still false at the end.
    bool failed = false;

    // Property blocks and other ignored elements are sorted out first, so they do not reach the
    // failure at the end of the chain.
    std::string of(const OmmlNode& node)
    {
        const std::string_view name = node.name;
        if (is_ignored(name))
            return "";
        if (is_transparent(name))
            return of_children(node);
        if (name == "r")
            return run(node);
        if (name == "t")
            return text(node.text);
        if (name == "f")
            return fraction(node);
        if (name == "sSup" || name == "sSub" || name == "sSubSup" || name == "sPre")
            return scripts(node);
        if (name == "nary")
            return nary(node);
        if (name == "rad")
            return radical(node);
        if (name == "d")
            return delimited(node);
        if (name == "acc")
            return accent(node);
        if (name == "bar")
            return str_wrap(property(node, "barPr", "pos").value_or("bot") == "top" ? "\\overline" : "\\underline",
                            part(node, "e"));
        if (name == "groupChr")
            return group_character(node);
        if (name == "limLow" || name == "limUpp")
            return limit(node);
        if (name == "func")
            return function(node);
        if (name == "m")
            return matrix(node);
        if (name == "eqArr")
            return rows(node, "\\begin{array}{l} ", " \\end{array}");
        if (name == "borderBox")
            return str_wrap("\\boxed", part(node, "e"));
        if (name == "phant")
            return str_wrap("\\phantom", part(node, "e"));
        // An unknown element may carry content, so the formula is given up instead of being
        // written with a gap.
        failed = true;
        return "";
    }

private:
    // Writes the children in order. Neighbouring runs are handled here and not through of(),
    // because letters of one look may span several of them.
    std::string of_children(const OmmlNode& node)
    {
        std::string out;
        LookedLetters looked;
        for (const OmmlNode& child : node.children) {
            // Skipped without writing the waiting letters, so a bookmark between two bold runs "A"
            // and "B" still leaves "\mathbf{AB}".
            if (is_ignored(child.name))
                continue;
            if (child.name == "r" && !property(child, "rPr", "nor")) {
                add_run(out, looked, child);
                continue;
            }
            // The waiting letters stand before this child in the formula and have to be written
            // first.
            write_looked(out, looked);
            join(out, of(child));
        }
        // add_run() may leave letters waiting; without this call the last ones would be lost.
        write_looked(out, looked);
        return out;
    }

    // A run of a plain look is written as its text; the letters of a run of another look join
    // those of the runs of that look before it, its other characters are written as they are.
    void add_run(std::string& out, LookedLetters& looked, const OmmlNode& node)
    {
        // The text of all "t" children counts as one, so a name split over two of them in the same
        // run is still recognized.
        std::string raw;
        for (const OmmlNode& child : node.children)
            if (child.name == "t")
                raw += child.text;
        const RunLook look = look_of(node);
        if (look == RunLook{}) {
            write_looked(out, looked);
            // A run of a function's name alone is that function: writers that give no look to
            // names ("sin" in a run of its own) mean no product of three letters by it.
            join(out, is_one_of(kFunctionNames, raw) ? "\\" + raw : text(raw));
            return;
        }
        // Characters without a look are gathered so that text() sees them together. At most one of
        // "others" and the waiting letters is filled at a time: each is written out before the
        // other grows, which keeps the characters in order.
        std::string others;
        bool counted = false;
        for (const char32_t code_point : code_points(raw)) {
            if (!takes_look(code_point)) {
                write_looked(out, looked);
                utf8::append(others, code_point);
                continue;
            }
            join(out, text(others));
            others.clear();
            // A change of look ends the group. write_looked() also resets the look and the count,
            // so the new look is set after it.
            if (looked.look != look || looked.letters.empty()) {
                write_looked(out, looked);
                looked.look = look;
            }
            // Counts the run at its first letter only. Upright runs "si" and "n" give a count of 2
            // and become "\mathrm{sin}", while a single run "sin" becomes "\sin".
            if (!counted)
                ++looked.runs;
            counted = true;
            utf8::append(looked.letters, code_point);
        }
        // Only the other characters are written here. Letters at the end of the run keep waiting,
        // since the next run may continue them.
        join(out, text(others));
    }

    // One upright word of its own run is a function's or an operator's name ("sin", "sgn").
    static void write_looked(std::string& out, LookedLetters& looked)
    {
        if (looked.letters.empty())
            return;
        const std::string& letters = looked.letters;
        std::string tex;
        // Digits fail the letter test, so an upright "x1" becomes "\mathrm{x1}" and not an
        // operator name.
        if (looked.look == RunLook{"p", ""} && looked.runs == 1 && letters.size() > 1 &&
            std::all_of(letters.begin(), letters.end(), is_letter)) {
            tex = is_one_of(kFunctionNames, letters) ? "\\" + letters : "\\operatorname{" + letters + "}";
        } else if (const std::string_view command = look_command(looked.look, letters); !command.empty()) {
            tex = std::string(command) + "{" + text(letters) + "}";
        } else {
            tex = text(letters);
        }
        join(out, tex);
        // Comes last because "letters" refers into the object that is reset here.
        looked = LookedLetters{};
    }

    // TeX of the first child of that name, tidied. A missing part and an empty one both give an
    // empty string, and the callers treat them alike.
    std::string part(const OmmlNode& node, std::string_view name)
    {
        const OmmlNode* found = child_named(node, name);
        return found ? tidy(of(*found)) : std::string();
    }

    static std::string str_wrap(std::string_view command, const std::string& argument)
    {
        return std::string(command) + "{" + argument + "}";
    }

    // TeX takes only one token as a script: "2" can follow "^" as it is, but "12" needs "{12}", or
    // only the 1 would be raised.
    static std::string script(const std::string& tex) { return is_atom(tex) ? tex : "{" + tex + "}"; }

    // Braces make a script apply to the whole base: "ab" squared becomes "{ab}^2". A single
    // command with its argument, as "\hat{x}", already holds together. An empty base becomes "{}".
    static std::string base(const std::string& tex)
    {
        if (is_atom(tex) || is_command_with_argument(tex) ||
            (tex.starts_with("\\left") && tex.find("\\right") != std::string::npos))
            return tex;
        return "{" + tex + "}";
    }

    // A run of plain text ("nor") is \text; any other is read with its look.
    std::string run(const OmmlNode& node)
    {
        std::string out;
        // of_children() keeps these runs to itself, so this branch serves a run that is passed to
        // of() directly. The letters are written at once, as no later run can join them.
        if (!property(node, "rPr", "nor")) {
            LookedLetters looked;
            add_run(out, looked, node);
            write_looked(out, looked);
            return out;
        }
        out = "\\text{";
        for (const OmmlNode& child : node.children) {
            if (child.name != "t")
                continue;
            // Going by bytes is enough: the escaped characters are ASCII, and no byte of a longer
            // UTF-8 sequence equals one of them.
            for (const char letter : child.text) {
                if (letter == '{' || letter == '}' || letter == '\\' || letter == '#' || letter == '%' ||
                    letter == '&' || letter == '$' || letter == '_')
                    out += '\\';
                out += letter;
            }
        }
        return out + "}";
    }

    // Translates characters one by one; those not in kSymbols are kept as they are. Doubled blanks
    // may arise around operators and are left for tidy().
    static std::string text(std::string_view raw)
    {
        std::string out;
        for (const char32_t code_point : code_points(raw)) {
            std::string piece;
            if (const auto symbol = lookup(kSymbols, code_point))
                piece = *symbol;
            else
                utf8::append(piece, code_point);
            if (is_one_of(kRelations, piece)) {
                out += ' ';
                out += piece;
                // "a-b" becomes "a - b". At the start, or right after "(", the sign belongs to
                // what follows, so "-x" and "(-x" get no blanks.
                out += ' ';
            } else if (is_one_of(kBinaries, piece) && out.find_first_not_of(' ') != std::string::npos &&
                       !out.ends_with("( ") && !out.ends_with("(")) {
                out += ' ';
                out += piece;
                out += ' ';
            } else {
                join(out, piece);
            }
        }
        return out;
    }

    // "lin" gives a slash and "noBar" a stack without a line. Any other type, also a missing one,
    // becomes \frac.
    std::string fraction(const OmmlNode& node)
    {
        const std::string numerator = part(node, "num");
        const std::string denominator = part(node, "den");
        const std::string type = property(node, "fPr", "type").value_or("bar");
        if (type == "lin")
            return base(numerator) + "/" + base(denominator);
        // \atop splits the whole group it stands in, so the outer braces are needed to keep the
        // neighbours out of it.
        if (type == "noBar")
            return "{" + numerator + " \\atop " + denominator + "}";
        return "\\frac{" + numerator + "}{" + denominator + "}";
    }

    // One method for four elements. The name decides which marks count, so a "sub" child inside an
    // "sSup" is not written.
    std::string scripts(const OmmlNode& node)
    {
        const std::string sub = part(node, "sub");
        const std::string sup = part(node, "sup");
        std::string marks;
        if (!sub.empty() && node.name != "sSup")
            marks += "_" + script(sub);
        if (!sup.empty() && node.name != "sSub")
            marks += "^" + script(sup);
        // The empty group carries the marks in front of the base: sub 6, sup 14 and base C give
        // "{}_6^{14}C".
        if (node.name == "sPre")
            return "{}" + marks + base(part(node, "e"));
        return base(part(node, "e")) + marks;
    }

    // Without a "chr" property the operator is an integral. A sum with sub "i=1", sup "n" and body
    // "x" gives "\sum_{i = 1}^n x".
    std::string nary(const OmmlNode& node)
    {
        const char32_t character = property_char(node, "naryPr", "chr", U'\u222B');
        std::string out;
        // An operator missing from the table is written as its own character and is no failure.
        if (const auto command = lookup(kOperators, character))
            out = *command;
        else
            utf8::append(out, character);
        // Bounds are converted even if they are hidden, so an unknown element in a hidden bound
        // still fails the formula.
        const std::string sub = part(node, "sub");
        const std::string sup = part(node, "sup");
        if (!sub.empty() && !switched_on(node, "naryPr", "subHide"))
            out += "_" + script(sub);
        if (!sup.empty() && !switched_on(node, "naryPr", "supHide"))
            out += "^" + script(sup);
        const std::string body = part(node, "e");
        if (!body.empty())
            out += " " + body;
        return out;
    }

    std::string radical(const OmmlNode& node)
    {
        const std::string degree = part(node, "deg");
        const std::string body = part(node, "e");
        // A degree that is empty or marked as hidden gives a plain square root.
        if (degree.empty() || switched_on(node, "radPr", "degHide"))
            return "\\sqrt{" + body + "}";
        return "\\sqrt[" + degree + "]{" + body + "}";
    }

    // U'\0' stands for an absent bracket. TeX needs \left and \right in pairs, and "." is the
    // invisible partner.
    std::string delimiter(char32_t character)
    {
        if (character == U'\0')
            return ".";
        if (const auto tex = lookup(kDelimiters, character))
            return std::string(*tex);
        failed = true;
        return "";
    }

    std::string delimited(const OmmlNode& node)
    {
        const std::string open = delimiter(property_char(node, "dPr", "begChr", U'('));
        const std::string close = delimiter(property_char(node, "dPr", "endChr", U')'));
        const char32_t separator_char = property_char(node, "dPr", "sepChr", U'|');
        std::string separator;
        // A comma gets a blank only behind it, other separators one on each side, and an empty
        // "sepChr" gives none. tidy() removes the blanks that text() may have put around the
        // character itself.
        if (separator_char == U',') {
            separator = ", ";
        } else if (separator_char != U'\0') {
            std::string raw;
            utf8::append(raw, separator_char);
            separator = " " + tidy(text(raw)) + " ";
        }
        std::string inner;
        bool first = true;
        for (const OmmlNode& child : node.children) {
            if (child.name != "e")
                continue;
            // A flag and not a test for empty text, so an empty first element still gets its
            // separator.
            if (!first)
                inner += separator;
            first = false;
            join(inner, tidy(of(child)));
        }
        std::string out = "\\left" + open;
        // join() matters for brackets that are control words: "\left\langle" and "x" need a blank
        // between them.
        join(out, inner);
        out += "\\right" + close;
        return out;
    }

    // Without a "chr" property the accent is a hat. A character that is not in kAccents fails the
    // formula, since dropping the accent would change its meaning.
    std::string accent(const OmmlNode& node)
    {
        const char32_t character = property_char(node, "accPr", "chr", U'\u0302');
        const auto command = lookup(kAccents, character);
        if (!command) {
            failed = true;
            return "";
        }
        return str_wrap(*command, part(node, "e"));
    }

    // The default is the brace below. The two brace characters fix their side by themselves; "pos"
    // decides only for the arrows, which go below unless it is "top".
    std::string group_character(const OmmlNode& node)
    {
        const char32_t character = property_char(node, "groupChrPr", "chr", U'\u23DF');
        const bool top = property(node, "groupChrPr", "pos").value_or("bot") == "top";
        std::string_view command;
        if (character == U'\u23DF')
            command = "\\underbrace";
        else if (character == U'\u23DE')
            command = "\\overbrace";
        else if (character == U'\u2192')
            command = top ? "\\overrightarrow" : "\\underrightarrow";
        else if (character == U'\u2190')
            command = top ? "\\overleftarrow" : "\\underleftarrow";
        if (command.empty()) {
            failed = true;
            return "";
        }
        return str_wrap(command, part(node, "e"));
    }

    // A brace below or above given as a limit whose bound is the brace character, and the label
    // of such a brace as a limit around it, are the brace commands with their script.
    std::string limit(const OmmlNode& node)
    {
        const std::string body = part(node, "e");
        const std::string bound = part(node, "lim");
        const bool below = node.name == "limLow";
        // Nothing to set above or below, so the body stands alone.
        if (bound.empty())
            return body;
        if (bound == (below ? "\u23DF" : "\u23DE"))
            return str_wrap(below ? "\\underbrace" : "\\overbrace", body);
        if (is_one_command(body, below ? "\\underbrace" : "\\overbrace"))
            return body + (below ? "_" : "^") + script(bound);
        // The body may arrive as "\lim" or as "lim"; without the backslash both match the list.
        // With the bound "x→0" the result is "\lim_{x \to 0}".
        const std::string_view word = body.starts_with('\\') ? std::string_view(body).substr(1) : std::string_view(body);
        if (node.name == "limLow" && is_one_of(kFunctionNames, word))
            return "\\" + std::string(word) + "_" + script(bound);
        return str_wrap(node.name == "limLow" ? "\\underset" : "\\overset", bound) + "{" + body + "}";
    }

    std::string function(const OmmlNode& node)
    {
        // The name may already be a command, such as "\sin" from a run of its own or "\lim" with
        // its bound. The backslash makes both tests fail, and it is kept unchanged.
        std::string name = part(node, "fName");
        if (is_one_of(kFunctionNames, name))
            name = "\\" + name;
        else if (!name.empty() && std::all_of(name.begin(), name.end(), is_letter))
            name = "\\operatorname{" + name + "}";
        const std::string body = part(node, "e");
        return body.empty() ? name : name + " " + body;
    }

    // One row for each "e" child; an empty one still makes a row.
    std::string rows(const OmmlNode& node, std::string_view open, std::string_view close)
    {
        std::string out(open);
        bool first = true;
        for (const OmmlNode& child : node.children) {
            if (child.name != "e")
                continue;
            if (!first)
                out += " \\\\ ";
            first = false;
            out += tidy(of(child));
        }
        return out + std::string(close);
    }

    // Brackets around a matrix are not written here but come from a "d" element around it.
    std::string matrix(const OmmlNode& node)
    {
        std::string out = "\\begin{matrix} ";
        bool first_row = true;
        for (const OmmlNode& row : node.children) {
            if (row.name != "mr")
                continue;
            if (!first_row)
                out += " \\\\ ";
            first_row = false;
            bool first_cell = true;
            for (const OmmlNode& cell : row.children) {
                if (cell.name != "e")
                    continue;
                // Empty cells get their "&" too, so the cells after them stay in their columns.
                if (!first_cell)
                    out += " & ";
                first_cell = false;
                out += tidy(of(cell));
            }
        }
        return out + " \\end{matrix}";
    }

public:
    // Runs of blanks as one, none just inside braces or at the ends; the blanks of a \text are its own.
    static std::string tidy(std::string_view tex)
    {
        std::string out;
        for (std::size_t index = 0; index < tex.size(); ++index) {
            const char letter = tex[index];
            if (tex.substr(index).starts_with("\\text{")) {
                // The opening brace is 5 characters after the backslash. If it is never closed,
                // npos is cut down to the last index and the rest is copied as it is.
                const std::size_t close = std::min(closing_brace(tex, index + 5), tex.size() - 1);
                out += tex.substr(index, close + 1 - index);
                index = close;
                continue;
            }
            if (letter == ' ') {
                // A blank after "\{" is kept, because that is a visible brace and not the start of
                // a group.
                const bool after_open = out.empty() || out.back() == ' ' || (out.back() == '{' && !out.ends_with("\\{"));
                // Of several blanks only the last can stay, as the others have a blank behind
                // them: " a  + { b }" becomes "a + {b}".
                const bool before_close = index + 1 >= tex.size() || tex[index + 1] == ' ' || tex[index + 1] == '}';
                if (after_open || before_close)
                    continue;
            }
            out += letter;
        }
        return out;
    }
};

} // namespace omml_tex

// Gives nullopt if any part could not be written, and an empty string for a formula without
// content. A caller has to tell the two apart.
std::optional<std::string> omml_to_tex(const OmmlNode& formula)
{
    omml_tex::TexWriter writer;
    std::string tex;
    // All formulas of the paragraph share one writer, so a failure in one of them discards the
    // whole paragraph.
    if (formula.name == "oMathPara") {
        for (const OmmlNode& child : formula.children) {
            if (child.name != "oMath")
                continue;
            const std::string line = omml_tex::TexWriter::tidy(writer.of(child));
            // Skipped before the separator is added, so an empty formula leaves no blank line.
            if (line.empty())
                continue;
            if (!tex.empty())
                tex += " \\\\\n";
            tex += line;
        }
    } else {
        tex = omml_tex::TexWriter::tidy(writer.of(formula));
    }
    if (writer.failed)
        return std::nullopt;
    return tex;
}

} // namespace ostrel::convert
