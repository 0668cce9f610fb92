#pragma once

// The syntax tree of a template, in the shape handlebars.js gives its own, so that the
// standalone-line rules (template_whitespace.cpp) can be applied the same way.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "handlebars/template_engine.hpp"

namespace ostrel::handlebars {

// Whether the tag's opening or closing braces carry "~".
struct StripFlags {
    bool open = false;
    bool close = false;
};

struct Expression;

// a.b.c, ../a, @index, this: `depth` counts the "../" steps, `parts` the segments looked up.
struct PathExpression {
    bool data = false;
    std::size_t depth = 0;
    std::vector<std::string> parts;
    std::string original;
    bool scoped = false; // begins with "this" or "." (never a helper, never a block parameter)
    // Set when the first part names a block parameter of an enclosing block: how many blocks
    // with parameters up, and which parameter.
    std::optional<std::pair<std::size_t, std::size_t>> block_param;
};

struct LiteralExpression {
    Value value;
    bool undefined = false; // the literal `undefined`
    std::string original;   // as written, for a literal in the helper's place
};

// A helper call: {{name a b k=v}}, (name a b), or the opening tag of a block.
struct Call {
    std::unique_ptr<Expression> head;
    std::vector<Expression> params;
    std::vector<std::pair<std::string, Expression>> hash;
    std::vector<std::string> block_params;
    std::size_t offset = 0; // where the tag begins in the text
};

struct SubExpression {
    Call call;
};

struct Expression {
    std::variant<PathExpression, LiteralExpression, SubExpression> node;
    std::size_t offset = 0;
};

struct Program;

struct ContentStatement {
    std::string value;
    std::string original;
    bool left_stripped = false;
    bool right_stripped = false;
};

struct MustacheStatement {
    Call call;
    bool escaped = true;
    StripFlags strip;
};

struct CommentStatement {
    StripFlags strip;
};

enum class BlockHelper { If, Unless, Each, With };

struct BlockStatement {
    Call call;
    BlockHelper helper = BlockHelper::If;
    std::unique_ptr<Program> program; // absent for {{^x}}...{{/x}} without an else part
    std::unique_ptr<Program> inverse;
    StripFlags open_strip;
    StripFlags inverse_strip;
    StripFlags close_strip;
};

using Statement = std::variant<ContentStatement, MustacheStatement, CommentStatement, BlockStatement>;

struct Program {
    std::vector<Statement> body;
    bool chained = false; // the inverse holding an {{else if}} block
};

// The line and column (1-based, columns counted in characters) of a byte offset of `text`.
std::string describe_place(std::string_view text, std::size_t offset);

// Parses `text` into its tree, with the standalone-line rules applied. `is_helper` tells which
// names registered helpers carry.
struct HelperNames {
    const std::function<bool(std::string_view)>& is_registered;
};
Result<Program> parse_template(std::string_view text, const HelperNames& helpers);

// Applies handlebars.js's white-space control to the whole tree.
void apply_whitespace_control(Program& root);

} // namespace ostrel::handlebars
