/*
 * Builds a synthetic HTML page by appending whole sections until the requested size is reached.
 * generate_html_page seeds one random engine and hands it by reference through section and
 * paragraph down to words, so each draw moves the sequence on, and adding or removing one changes
 * the text after it. The words vary, while the pattern of markup is the same in each section.
 */
#include "convert/html_page_generator.hpp"

#include <random>

namespace ostrel::bench {

namespace {

// Accented letters are UTF-8 bytes in hex escapes. The last word is split into two literals
// because a hex escape takes in every hex digit that follows, and the final e would be read as
// part of it.
const char* const kWords[] = {"contract", "payment", "party", "clause", "term", "notice", "delivery", "invoice",
                              "liability", "warranty", "shall", "within", "days", "written", "consent", "agreement",
                              "the", "of", "and", "to", "in", "any", "such", "by", "this", "other", "Zahlung",
                              "umowa", "r\xC3\xA9sum\xC3\xA9", "na\xC3\xAFve", "stra\xC3\x9F" "e"};

std::string words(std::mt19937& random, int count)
{
    std::string text;
    for (int index = 0; index < count; ++index) {
        if (index > 0)
            text += ' ';
        text += kWords[random() % std::size(kWords)];
    }
    return text;
}

std::string paragraph(std::mt19937& random)
{
    std::string text = "<p>" + words(random, 12);
    text += " <em>" + words(random, 2) + "</em> " + words(random, 8);
    text += " <strong>" + words(random, 3) + "</strong>, see <a href=\"https://example.org/" + words(random, 1) +
            "?a=1&amp;b=2\">" + words(random, 2) + "</a> &amp; " + words(random, 6);
    // The asterisks and underscores are plain text in HTML but markup in Markdown.
    text += " 5 &lt; 7 &copy; *" + words(random, 1) + "*_" + words(random, 1) + "_.</p>\n";
    return text;
}

std::string section(std::mt19937& random, std::size_t number)
{
    std::string html = "<section>\n<h2>" + std::to_string(number) + ". " + words(random, 4) + "</h2>\n";
    for (int index = 0; index < 4; ++index)
        html += paragraph(random);
    html += "<ul>\n";
    for (int index = 0; index < 5; ++index) {
        html += "  <li>" + words(random, 6);
        // The third item holds an ordered list, placed before the closing tag so that it nests in
        // that item.
        if (index == 2)
            html += "<ol><li>" + words(random, 3) + "</li><li>" + words(random, 4) + "</li></ol>";
        html += "</li>\n";
    }
    html += "</ul>\n<table>\n<thead><tr><th>Item</th><th>Amount</th><th>Note</th></tr></thead>\n<tbody>\n";
    for (int row = 0; row < 6; ++row)
        html += "<tr><td>" + words(random, 2) + "</td><td>" + std::to_string(random() % 10000) + "</td><td>" +
                words(random, 5) + "</td></tr>\n";
    html += "</tbody>\n</table>\n<blockquote><p>" + words(random, 15) + "</p></blockquote>\n";
    html += "<pre><code class=\"language-cpp\">int total = " + std::to_string(random() % 100) +
            ";\nfor (auto&amp; item : items) total += item.amount;\n</code></pre>\n";
    html += "<p><img src=\"pictures/figure-" + std::to_string(number) + ".png\" alt=\"" + words(random, 3) +
            "\"><br>" + words(random, 10) + "</p>\n</section>\n";
    return html;
}

} // namespace

std::string generate_html_page(std::size_t bytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Generated page</title>\n"
                       "<style>body { font-family: serif; }</style><script>window.analytics = 1;</script>\n"
                       "</head><body>\n<h1>Generated page</h1>\n";
    html.reserve(bytes + 8192);
    // The size is tested before a section is added, so the last one may run past `bytes`; a size
    // no larger than the head gives a page without sections.
    for (std::size_t number = 1; html.size() < bytes; ++number)
        html += section(random, number);
    html += "</body></html>\n";
    return html;
}

} // namespace ostrel::bench
