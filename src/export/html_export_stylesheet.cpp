// The stylesheet of the exported HTML page. The `:root` rule after it sets the body font.

#include "export/html_export.hpp"

namespace ostrel::exporting {

// Hands out one constant text, the same on each call, with no input and no failure case. Colours
// and font stacks are custom properties on `:root`, which the rules below read through var(). A
// later `:root` rule of equal specificity wins, so setting --font-body again after this text
// changes the body font without touching the rules here.
std::string_view html_export_stylesheet()
{
    // The raw string ends at the first `)css"`, so quotes and the parentheses of var() need no
    // escaping, but that sequence must not occur in the CSS. Order matters: @media adds no
    // specificity, so the print rules override the screen ones for `body` and `a` only because
    // they come last. `pre code` and `.formula > code` undo the inline code box, which would
    // otherwise be drawn again inside their own. With border-box, the 780px width includes the
    // padding: at a 16px root, 2rem each side leaves 780 - 64 = 716px for text. Inline code in a
    // paragraph is 16 * 0.875 = 14px, code in `pre` 16 * 0.85 = 13.6px.
    static constexpr std::string_view kStylesheet = R"css(
:root {
  --font-body: -apple-system, BlinkMacSystemFont, 'Segoe UI', 'Noto Sans', Helvetica, Arial, sans-serif;
  --font-mono: 'SF Mono', 'Fira Code', 'Fira Mono', 'Roboto Mono', Menlo, Consolas, monospace;
  --color-text: #1f2328;
  --color-muted: #636c76;
  --color-border: #d1d9e0;
  --color-bg-code: #f6f8fa;
  --color-bg-blockquote: #f6f8fa;
  --color-link: #0969da;
}
* { box-sizing: border-box; }
body {
  font-family: var(--font-body);
  font-size: 16px;
  line-height: 1.7;
  color: var(--color-text);
  max-width: 780px;
  margin: 0 auto;
  padding: 3rem 2rem;
  -webkit-font-smoothing: antialiased;
}
/* Headings */
h1, h2, h3, h4, h5, h6 { margin-top: 1.5em; margin-bottom: 0.5em; font-weight: 600; line-height: 1.3; }
h1 { font-size: 2em; border-bottom: 1px solid var(--color-border); padding-bottom: 0.3em; }
h2 { font-size: 1.5em; border-bottom: 1px solid var(--color-border); padding-bottom: 0.3em; }
h3 { font-size: 1.25em; }
h4 { font-size: 1em; }
/* Paragraphs */
p { margin: 0.8em 0; }
/* Links */
a { color: var(--color-link); text-decoration: none; }
a:hover { text-decoration: underline; }
/* Lists */
ul, ol { padding-left: 2em; margin: 0.5em 0; }
li { margin: 0.25em 0; }
li > p { margin: 0.25em 0; }
/* Task lists */
input[type="checkbox"] { margin-right: 0.5em; }
/* Blockquote */
blockquote {
  margin: 1em 0;
  padding: 0.5em 1em;
  border-left: 4px solid var(--color-border);
  background: var(--color-bg-blockquote);
  color: var(--color-muted);
}
blockquote > p { margin: 0.3em 0; }
/* Code */
code {
  font-family: var(--font-mono);
  font-size: 0.875em;
  background: var(--color-bg-code);
  padding: 0.2em 0.4em;
  border-radius: 4px;
}
pre {
  background: var(--color-bg-code);
  padding: 1em;
  border-radius: 6px;
  overflow-x: auto;
  line-height: 1.5;
  margin: 1em 0;
}
pre code { background: none; padding: 0; font-size: 0.85em; }
/* Tables */
table { border-collapse: collapse; width: 100%; margin: 1em 0; }
th, td { border: 1px solid var(--color-border); padding: 0.5em 0.75em; text-align: left; }
th { background: var(--color-bg-code); font-weight: 600; }
tr:nth-child(even) { background: #f9fafb; }
/* Horizontal rule */
hr { border: none; border-top: 1px solid var(--color-border); margin: 2em 0; }
/* Images */
img { max-width: 100%; height: auto; }
/* Strikethrough */
del { color: var(--color-muted); }
/* Metadata header */
.export-meta { margin-bottom: 2em; padding-bottom: 1em; border-bottom: 2px solid var(--color-border); }
.export-meta h1 { border-bottom: none; margin-top: 0; }
.export-meta .date { color: var(--color-muted); font-size: 0.9em; }
/* Formulas */
.formulas {
  margin: 1em 0;
  padding: 0.5em 0.75em;
  background: var(--color-bg-code);
  border-radius: 6px;
}
.formula {
  display: flex;
  align-items: baseline;
  justify-content: space-between;
  gap: 1.5em;
  padding: 0.15em 0;
}
.formula > code { background: none; padding: 0; font-size: 0.875em; white-space: pre-wrap; word-break: break-word; }
.formula-comment { color: var(--color-muted); }
.formula-result {
  flex: none;
  font-family: var(--font-mono);
  font-size: 0.875em;
  font-variant-numeric: tabular-nums;
  color: var(--color-text);
}
.formula-result-error { color: #b42318; }
/* Diagrams */
figure.chart { margin: 1em 0; text-align: center; }
figure.chart > svg { max-width: 100%; height: auto; }
/* Print styles */
@media print {
  body { padding: 0; max-width: none; font-size: 12pt; }
  pre { white-space: pre-wrap; word-wrap: break-word; }
  a { color: inherit; }
  h1, h2, h3 { page-break-after: avoid; }
  pre, blockquote, table, .formulas, figure.chart { page-break-inside: avoid; }
}
)css";
    // The view points into a string literal, which lives as long as the process, so a caller may
    // keep it and has nothing to free. Building the text at run time in a local string would leave
    // the view dangling.
    return kStylesheet;
}

} // namespace ostrel::exporting
