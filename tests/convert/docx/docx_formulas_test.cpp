// Word's formulas through `convert_for_import` on packages the tests write: each construct of
// Office Math as TeX (a table of formulas), an inline formula as inline code where it stands, a
// displayed one as a fenced tex block after its paragraph, one warning that counts them, and a
// formula holding a construct the writer does not know left out with the embedded-object warning.

#include <gtest/gtest.h>

#include "convert/convert_fixture.hpp"
#include "convert/docx/docx_package.hpp"

namespace ostrel::convert::docx_formulas_test {

using nlohmann::json;
using namespace testing::docx;

// Begins with a blank so that it can be appended straight to an element name.
const std::string kMathNamespace = " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

// One formula that can stand between text runs. The namespace is declared on this outer element,
// and the helpers below use the m: prefix on the strength of it.
std::string math(const std::string& content) { return "<m:oMath" + kMathNamespace + ">" + content + "</m:oMath>"; }
// A display, which may hold several equations; build them with equation(), which leaves the
// namespace to this element.
std::string math_para(const std::string& equations)
{
    return "<m:oMathPara" + kMathNamespace + ">" + equations + "</m:oMathPara>";
}
// Inside a display: the namespace is the display's.
std::string equation(const std::string& content) { return "<m:oMath>" + content + "</m:oMath>"; }

// The text goes into the XML unescaped, as in the other helpers here, so it must not contain an
// ampersand or a less-than sign.
std::string r(const std::string& text) { return "<m:r><m:t>" + text + "</m:t></m:r>"; }
// The m:nor property marks the run as normal text, which is expected as \\text{...} with its
// blanks and characters unchanged instead of being spaced as mathematics.
std::string plain_text(const std::string& text) { return "<m:r><m:rPr><m:nor/></m:rPr><m:t>" + text + "</m:t></m:r>"; }
// A run of a style ("p" upright, "b" bold, "i" italic) and, when given, a script ("double-struck").
std::string styled(const std::string& text, const std::string& style, const std::string& script = "")
{
    // The m:scr element is written only when a script is given, so the plain styles are tested
    // without it.
    return "<m:r><m:rPr><m:sty m:val=\"" + style + "\"/>" + (script.empty() ? "" : "<m:scr m:val=\"" + script + "\"/>") +
           "</m:rPr><m:t>" + text + "</m:t></m:r>";
}
std::string tag(const std::string& name, const std::string& content) { return "<m:" + name + ">" + content + "</m:" + name + ">"; }
std::string e(const std::string& content) { return tag("e", content); }
// A properties element with a single setting: property(\"fPr\", \"type\", \"lin\") gives an m:fPr
// holding an m:type whose value is lin.
std::string property(const std::string& properties, const std::string& name, const std::string& value)
{
    return "<m:" + properties + "><m:" + name + " m:val=\"" + value + "\"/></m:" + properties + ">";
}

// Without a type there is no m:fPr at all, which tests the default, a fraction with a bar.
std::string frac(const std::string& numerator, const std::string& denominator, const std::string& type = "")
{
    return tag("f", (type.empty() ? "" : property("fPr", "type", type)) + tag("num", numerator) + tag("den", denominator));
}
std::string sup(const std::string& base, const std::string& script) { return tag("sSup", e(base) + tag("sup", script)); }
std::string sub(const std::string& base, const std::string& script) { return tag("sSub", e(base) + tag("sub", script)); }
std::string subsup(const std::string& base, const std::string& below, const std::string& above)
{
    return tag("sSubSup", e(base) + tag("sub", below) + tag("sup", above));
}
// The properties are raw XML and not a name and value, so that several can be joined, such as
// chr(...) followed by m:supHide. An empty string leaves m:naryPr empty, and the operator is then
// the integral.
std::string nary(const std::string& properties, const std::string& below, const std::string& above, const std::string& body)
{
    return tag("nary", "<m:naryPr>" + properties + "</m:naryPr>" + tag("sub", below) + tag("sup", above) + e(body));
}
std::string chr(const std::string& character) { return "<m:chr m:val=\"" + character + "\"/>"; }

// The integral of x squared from 0 to 1, which is a third.
const std::string kIntegral = nary("", r("0"), r("1"), sup(r("x"), r("2")) + r("\u2009dx")) + r("=") + frac(r("1"), r("3"));

// One formula and the TeX expected for it, without the backticks of inline code, which the loops
// add.
struct FormulaCase {
    const char* name;
    std::string omml; // the content of one m:oMath
    std::string tex;
};

class DocxFormulasTest : public testing::ConvertTest {
protected:
    // Wraps the body in a package that has only the main document part, with no styles, numbering
    // or notes, and returns the command's answer. A test that needs another part writes its own
    // package.
    json import_body(const std::string& body)
    {
        // The counter gives each import within a test its own file, so no package overwrites an
        // earlier one.
        const auto path = outside() / ("formulas-" + std::to_string(m_files++) + ".docx");
        testing::write_zip_fixture(path, {{"word/document.xml", document(body)}});
        return ok("convert_for_import", {{"path", path.string()}});
    }

private:
    int m_files = 0;
};

// Several cases leave properties out to pin the defaults: an accent is a hat, a grouping character
// is a brace below, and delimiters are parentheses with a bar as separator. An empty closing
// character becomes \\right. because TeX needs a partner for each \\left.
TEST_F(DocxFormulasTest, EachConstructIsWrittenAsTex)
{
    // Within a run, operators get blanks: a+b becomes a + b. A script of one character stays bare,
    // as in x_i^2, and a longer one gets braces, as in a_{n + 1}; a base of several letters is
    // grouped too, {ab}^{10}. In the hidden limit case the 9 is present in the XML but must not
    // show. The prescript hangs on an empty group so that it does not attach to whatever stands
    // before it. The Greek case \\pi r needs its blank, since \\pir would be read as another
    // command.
    const FormulaCase cases[] = {
        {"integral with limits, script, thin space, relation, fraction", kIntegral, "\\int_0^1 x^2\\,dx = \\frac{1}{3}"},
        {"fraction of a sum", frac(r("a+b"), r("2")), "\\frac{a + b}{2}"},
        {"linear fraction", frac(r("a"), r("b"), "lin"), "a/b"},
        {"stacked without a bar", frac(r("n"), r("k"), "noBar"), "{n \\atop k}"},
        {"subscript and superscript", subsup(r("x"), r("i"), r("2")), "x_i^2"},
        {"a longer subscript gets braces", sub(r("a"), r("n+1")), "a_{n + 1}"},
        {"a script on a group", sup(r("ab"), r("10")), "{ab}^{10}"},
        {"sum with limits", nary(chr("\u2211"), r("i=1"), r("n"), sub(r("a"), r("i"))), "\\sum_{i = 1}^n a_i"},
        {"product with its upper limit hidden", nary(chr("\u220F") + "<m:supHide m:val=\"1\"/>", r("k"), r("9"), r("k")),
         "\\prod_k k"},
        {"contour integral", nary(chr("\u222E"), r("C"), "", r("f")), "\\oint_C f"},
        {"square root", tag("rad", property("radPr", "degHide", "1") + tag("deg", "") + e(r("x"))), "\\sqrt{x}"},
        {"cube root", tag("rad", tag("deg", r("3")) + e(r("y"))), "\\sqrt[3]{y}"},
        {"parentheses", tag("d", e(r("x+1"))), "\\left(x + 1\\right)"},
        {"brackets with a separator",
         tag("d", "<m:dPr><m:begChr m:val=\"[\"/><m:endChr m:val=\"]\"/></m:dPr>" + e(r("a")) + e(r("b"))),
         "\\left[a | b\\right]"},
        {"a brace and nothing", tag("d", "<m:dPr><m:begChr m:val=\"{\"/><m:endChr m:val=\"\"/></m:dPr>" + e(r("x"))),
         "\\left\\{x\\right."},
        {"angle brackets", tag("d", "<m:dPr><m:begChr m:val=\"\u27E8\"/><m:endChr m:val=\"\u27E9\"/></m:dPr>" + e(r("v"))),
         "\\left\\langle v\\right\\rangle"},
        {"hat by default", tag("acc", e(r("a"))), "\\hat{a}"},
        {"vector arrow", tag("acc", property("accPr", "chr", "\u20D7") + e(r("v"))), "\\vec{v}"},
        {"tilde", tag("acc", property("accPr", "chr", "\u0303") + e(r("n"))), "\\tilde{n}"},
        {"bar over", tag("bar", property("barPr", "pos", "top") + e(r("z"))), "\\overline{z}"},
        {"brace under", tag("groupChr", e(r("a+b"))), "\\underbrace{a + b}"},
        {"matrix in parentheses",
         tag("d", e(tag("m", tag("mr", e(r("1")) + e(r("0"))) + tag("mr", e(r("0")) + e(r("1")))))),
         "\\left(\\begin{matrix} 1 & 0 \\\\ 0 & 1 \\end{matrix}\\right)"},
        {"equation array", tag("eqArr", e(r("x=1")) + e(r("y=2"))), "\\begin{array}{l} x = 1 \\\\ y = 2 \\end{array}"},
        {"function", tag("func", tag("fName", r("sin")) + e(r("x"))), "\\sin x"},
        {"limit under a function name",
         tag("func", tag("fName", tag("limLow", e(r("lim")) + tag("lim", r("n\u2192\u221E")))) + e(frac(r("1"), r("n")))),
         "\\lim_{n \\to \\infty} \\frac{1}{n}"},
        {"an operator name", tag("func", tag("fName", r("sgn")) + e(r("x"))), "\\operatorname{sgn} x"},
        {"Greek letters and operators", r("\u03B1\u2264\u03B2\u00B7\u03B3"), "\\alpha \\le \\beta \\cdot \\gamma"},
        {"a letter after a control word", r("\u03C0r"), "\\pi r"},
        {"text in a formula", r("f(x)=") + plain_text("if x>0"), "f(x) = \\text{if x>0}"},
        {"TeX's own characters", r("{a}%#"), "\\{a\\}\\%\\#"},
        {"a box around", tag("borderBox", e(r("E=mc"))), "\\boxed{E = mc}"},
        {"a prescript", tag("sPre", tag("sub", r("1")) + tag("sup", r("4")) + e(r("He"))), "{}_1^4{He}"},
        {"deleted content is left out", r("a") + "<w:del><m:r><m:t>b</m:t></m:r></w:del>" + r("c"), "ac"},
    };
    for (const FormulaCase& item : cases) {
        // Each formula is imported in a package of its own, so the warning counts exactly one and
        // a failure points to a single case.
        const json preview = import_body(paragraph(math(item.omml)));
        EXPECT_EQ(preview["content"], "`" + item.tex + "`") << item.name;
        EXPECT_EQ(preview["warnings"], json({"1 formula(s) were written as TeX"})) << item.name;
    }
}

// Functions, styles, accents and braces in the forms writers give them: a function as a word of
// its own run (upright or not) as well as in m:func, styles as run properties, accents by their
// combining or spacing characters, a brace as a limit whose bound is the brace.
TEST_F(DocxFormulasTest, FunctionsStylesAccentsAndBracesKeepTheirCommands)
{
    // An accent over one base letter. The cases pass both combining characters and spacing ones,
    // such as U+0302's plain counterpart ^, and expect the same commands.
    const auto accent = [](const std::string& character, const std::string& base) {
        return tag("acc", property("accPr", "chr", character) + e(r(base)));
    };
    const FormulaCase cases[] = {
        {"upright function names of their own runs", styled("sin", "p") + r("x") + styled("+", "p") + styled("cos", "p") + r("y"),
         "\\sin x+\\cos y"},
        {"a function name alone in a plain run", r("log") + r("y"), "\\log y"},
        {"a function name as a script's base", sub(styled("log", "p"), r("2")) + r("y"), "\\log_2y"},
        {"an upright word that names no function", styled("sgn", "p") + r("x"), "\\operatorname{sgn}x"},
        {"an upright letter", styled("d", "p") + r("x"), "\\mathrm{d}x"},
        {"upright letters of several runs", styled("a", "p") + styled("b", "p") + styled("c", "p"), "\\mathrm{abc}"},
        {"bold letters, the operator between them plain",
         styled("v", "b") + styled("\u22C5", "p") + styled("w", "b"), "\\mathbf{v}\\cdot\\mathbf{w}"},
        {"bold runs side by side are one", styled("A", "b") + styled("x", "b") + r("=") + styled("b", "b"),
         "\\mathbf{Ax} = \\mathbf{b}"},
        {"bold Greek", styled("\u03B1", "b"), "\\boldsymbol{\\alpha}"},
        {"an italic word, and a single italic letter as letters are", styled("d", "i") + styled("i", "i") + styled("f", "i") +
         styled("f", "i") + r("+") + styled("x", "i"), "\\mathit{diff}+x"},
        {"double-struck with a script", sup(styled("R", "p", "double-struck"), r("n")), "\\mathbb{R}^n"},
        {"script and fraktur letters", styled("L", "p", "script") + styled("g", "p", "fraktur"), "\\mathcal{L}\\mathfrak{g}"},
        {"bar as an overline character", accent("\u203E", "y"), "\\bar{y}"},
        {"bar as a macron", accent("\u00AF", "y"), "\\bar{y}"},
        {"hat as a spacing circumflex", accent("^", "x"), "\\hat{x}"},
        {"dot and double dot", accent("\u0307", "x") + accent("\u0308", "x"), "\\dot{x}\\ddot{x}"},
        {"check and breve", accent("\u030C", "c") + accent("\u0306", "u"), "\\check{c}\\breve{u}"},
        {"tilde as a spacing tilde", accent("\u02DC", "p"), "\\tilde{p}"},
        {"vector as an arrow", accent("\u2192", "F"), "\\vec{F}"},
        {"a brace below as a limit, with its label",
         tag("limLow", e(tag("limLow", e(r("a+b")) + tag("lim", styled("\u23DF", "p")))) + tag("lim", r("n"))),
         "\\underbrace{a + b}_n"},
        {"a brace group above, with its label",
         tag("limUpp", e(tag("groupChr", "<m:groupChrPr><m:chr m:val=\"\u23DE\"/><m:pos m:val=\"top\"/></m:groupChrPr>" +
                                             e(r("x+y")))) +
                           tag("lim", r("3"))),
         "\\overbrace{x + y}^3"},
        {"a limit without a bound", tag("limLow", e(r("lim")) + tag("lim", "")), "\\lim"},
        {"text keeps its blanks", r("x") + plain_text(" if ") + r("y"), "x\\text{ if }y"},
    };
    // The same check as for the first table: the tex within backticks, and a warning that counts
    // one formula.
    for (const FormulaCase& item : cases) {
        const json preview = import_body(paragraph(math(item.omml)));
        EXPECT_EQ(preview["content"], "`" + item.tex + "`") << item.name;
        EXPECT_EQ(preview["warnings"], json({"1 formula(s) were written as TeX"})) << item.name;
    }
}

// One document with all the placements, which also shows that the counts add up over paragraphs
// and tables.
TEST_F(DocxFormulasTest, InlineFormulasStandInTheTextAndDisplayedOnesFollowAsBlocks)
{
    // In order: a formula between two runs, a display of two equations after text, a display
    // inside a table cell, and a formula with an element the writer does not know.
    const std::string body =
        paragraph(run("Area ") + math(kIntegral) + run(" holds.")) +
        paragraph(run("So:") + math_para(equation(r("a=b")) + equation(r("c=d")))) +
        table(row(cell(paragraph(math_para(equation(r("x=1"))))))) +
        paragraph(run("before ") + math(r("x") + "<m:unknownThing/>") + run(" after"));
    const json preview = import_body(body);
    // The display becomes one fenced block, its equations joined by a TeX line break. The one in
    // the cell is inline code instead, since a table row has to stay on one line. The last formula
    // is dropped whole, x included, so the blanks of the runs around it meet and leave two in a
    // row.
    EXPECT_EQ(preview["content"], "Area `\\int_0^1 x^2\\,dx = \\frac{1}{3}` holds.\n\n"
                                  "So:\n\n"
                                  "```tex\na = b \\\\\nc = d\n```\n\n"
                                  "| `x = 1` |\n| --- |\n\n"
                                  "before  after");
    // Three, not four: the display counts once although it holds two equations. The dropped
    // formula is counted by the second warning only.
    EXPECT_EQ(preview["warnings"], json({"3 formula(s) were written as TeX",
                                         "1 embedded object (charts, formulas) was left out"}));
}

TEST_F(DocxFormulasTest, AFormulaInAFootnoteIsInlineCodeInTheNote)
{
    // A display here, not an inline formula, to show that within a note it is still written as
    // inline code.
    const std::string footnotes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:footnotes" + kNamespaces + ">"
                                  "<w:footnote w:id=\"1\">" + paragraph(run("See ") + math_para(equation(r("y=2")))) +
                                  "</w:footnote></w:footnotes>";
    const auto path = outside() / "noted.docx";
    // Written by hand because import_body has no place for the footnotes part.
    testing::write_zip_fixture(
        path, {{"word/document.xml",
                document(paragraph(run("Body") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"))},
               {"word/footnotes.xml", footnotes}});
    const json preview = ok("convert_for_import", {{"path", path.string()}});
    EXPECT_EQ(preview["content"], "Body[^1]\n\n[^1]: See `y = 2`");
    // The formula appears in the footnotes part alone, so this count shows that notes are included
    // in it.
    EXPECT_EQ(preview["warnings"], json({"1 formula(s) were written as TeX"}));
}

} // namespace ostrel::convert::docx_formulas_test
