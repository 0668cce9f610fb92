// The grammar of handlebars.js over the tokens of template_lexer.cpp, as a recursive descent:
//
//   program    := statement*
//   statement  := CONTENT | COMMENT | mustache | block
//   mustache   := OPEN call CLOSE | OPEN_UNESCAPED call CLOSE_UNESCAPED
//   block      := OPEN_BLOCK call blockParams? CLOSE program chain? close
//               | OPEN_INVERSE call blockParams? CLOSE program (INVERSE program)? close
//   chain      := OPEN_INVERSE_CHAIN call blockParams? CLOSE program chain? | INVERSE program
//   close      := OPEN_ENDBLOCK helperName CLOSE
//   call       := helperName param* (ID EQUALS param)*
//   param      := helperName | OPEN_SEXPR call CLOSE_SEXPR
//   helperName := path | DATA path | STRING | NUMBER | BOOLEAN | UNDEFINED | NULL
//   path       := ID (SEP ID)*
//
// Beyond the grammar it resolves what handlebars.js leaves to the render: which block helper a
// block calls (only the built-in ones exist), whether a mustache with parameters names a helper,
// and which paths name block parameters. Partials, decorators and raw blocks are refused.

#include <charconv>

#include "handlebars/template_lexer.hpp"
#include "handlebars/template_syntax.hpp"
#include "util/str_cat.hpp"

namespace ostrel::handlebars {

namespace {

// Builds a tree of statements from the token list, with roughly one function for each grammar rule
// and a single cursor, m_pos, that they all share. parse_template ties the steps together: it runs
// the lexer, then the parser, then the white space pass over the finished tree. parse_program
// reads statements until it meets a token that belongs to an enclosing block and leaves that token
// unread, so its caller decides whether it fits. m_depth and m_block_params follow the nesting as
// blocks open and end. They are not restored on an error, because a failure abandons the whole
// parse.
constexpr std::string_view k_builtin_value_helpers[] = {"lookup", "log"};

// An empty result has two uses: parse_block_open reports an unknown block helper, while
// check_value_call takes it as leave to go on.
std::optional<BlockHelper> block_helper_named(std::string_view name)
{
    if (name == "if")
        return BlockHelper::If;
    if (name == "unless")
        return BlockHelper::Unless;
    if (name == "each")
        return BlockHelper::Each;
    if (name == "with")
        return BlockHelper::With;
    return std::nullopt;
}

// A `~` sits right after the opening `{{`, at index 2, or right before the final `}}`, third from
// the end: `{{~#` and `~}}` both give true. For a tag that is one token, such as `{{~else}}`, the
// caller passes the same token twice and gets true and false.
StripFlags strip_flags(const Token& open, const Token& close)
{
    return {open.text.size() > 2 && open.text[2] == '~', close.text.size() >= 3 && close.text[close.text.size() - 3] == '~'};
}

std::string_view describe(TokenKind kind)
{
    switch (kind) {
    case TokenKind::Content: return "text";
    case TokenKind::Comment: return "a comment";
    case TokenKind::Open:
    case TokenKind::OpenUnescaped:
    case TokenKind::OpenBlock:
    case TokenKind::OpenEndBlock:
    case TokenKind::OpenInverse:
    case TokenKind::OpenInverseChain:
    case TokenKind::Inverse:
    case TokenKind::OpenPartial:
    case TokenKind::OpenPartialBlock:
    case TokenKind::OpenRaw:
    case TokenKind::Decorator: return "a new tag";
    case TokenKind::Close: return "`}}`";
    case TokenKind::CloseUnescaped: return "`}}}`";
    case TokenKind::CloseRaw: return "`}}}}`";
    case TokenKind::OpenSexpr: return "`(`";
    case TokenKind::CloseSexpr: return "`)`";
    case TokenKind::Equals: return "`=`";
    case TokenKind::Id: return "a name";
    case TokenKind::Sep: return "a path separator";
    case TokenKind::Data: return "`@`";
    case TokenKind::String: return "a string";
    case TokenKind::Number: return "a number";
    case TokenKind::Boolean: return "a boolean";
    case TokenKind::Undefined: return "`undefined`";
    case TokenKind::Null: return "`null`";
    case TokenKind::OpenBlockParams: return "`as |`";
    case TokenKind::CloseBlockParams: return "`|`";
    case TokenKind::End: return "the end of the template";
    }
    // Reached only by a value that is none of the enumerators.
    return "a token";
}

class Parser {
public:
    // `text` is kept as a view and `helpers` as a reference, so both must outlive the parser.
    // `tokens` must be the tokens of this same text, or the places in messages would be wrong.
    Parser(std::string_view text, std::vector<Token> tokens, const HelperNames& helpers)
        : m_text(text), m_tokens(std::move(tokens)), m_helpers(helpers)
    {
    }

    Result<Program> parse_root()
    {
        auto program = OSTREL_TRY(parse_program());
        const auto& next = peek();
        switch (next.kind) {
        case TokenKind::End: return program;
        case TokenKind::OpenEndBlock: {
            auto name = next_name_after(next);
            return fail("`{{/", name, "}}` ", place(next.offset), " closes no open block");
        }
        // Only an else form gets here: parse_program returns at four kinds of token, and the other
        // two are handled above.
        default: return fail("`{{else}}` ", place(next.offset), " stands outside a block");
        }
    }

private:
    const Token& peek(std::size_t ahead = 0) const
    {
        // Looking past the end gives the last token, End, so callers need no bounds test. The size
        // must not be 0, or the subtraction would wrap around. The references handed out stay
        // valid through the parse, since the token list is not changed after construction.
        auto at = std::min(m_pos + ahead, m_tokens.size() - 1);
        return m_tokens[at];
    }
    const Token& advance() { return m_tokens[std::min(m_pos++, m_tokens.size() - 1)]; }

    std::string place(std::size_t offset) const { return describe_place(m_text, offset); }

    Error unexpected(const Token& token, std::string_view wanted) const
    {
        return Error::make("syntax error ", place(token.offset), ": expected ", wanted, ", found ", describe(token.kind));
    }

    Result<const Token*> expect(TokenKind kind, std::string_view wanted)
    {
        if (peek().kind != kind)
            return fail(unexpected(peek(), wanted));
        return &advance();
    }

    // The name written after a closing tag's braces, for messages.
    std::string next_name_after(const Token& open) const
    {
        // The index comes from the token's address, so `open` must be an element of m_tokens and
        // not a copy.
        auto at = static_cast<std::size_t>(&open - m_tokens.data()) + 1;
        std::string name;
        for (; at < m_tokens.size() && (m_tokens[at].kind == TokenKind::Id || m_tokens[at].kind == TokenKind::Sep); ++at)
            name += m_tokens[at].text;
        return name;
    }

    Result<Program> parse_program()
    {
        Program program;
        while (true) {
            const auto& token = peek();
            switch (token.kind) {
            case TokenKind::Content: {
                auto& content = advance();
                program.body.emplace_back(ContentStatement{content.value, content.value});
                break;
            }
            case TokenKind::Comment: {
                auto& comment = advance();
                // The text of the comment is dropped, but the statement stays in the tree to carry
                // the `~` flags. The whole comment is one token, hence the same argument for both
                // ends.
                program.body.emplace_back(CommentStatement{strip_flags(comment, comment)});
                break;
            }
            case TokenKind::Open:
            case TokenKind::OpenUnescaped: program.body.emplace_back(OSTREL_TRY(parse_mustache())); break;
            case TokenKind::OpenBlock:
            case TokenKind::OpenInverse: program.body.emplace_back(OSTREL_TRY(parse_block())); break;
            case TokenKind::OpenPartial:
            case TokenKind::OpenPartialBlock:
                return fail("partial `", next_name_after(token), "` not found ", place(token.offset),
                            " (no partial is registered)");
            case TokenKind::Decorator: return fail("decorators are not supported ", place(token.offset));
            case TokenKind::OpenRaw: return fail("raw blocks are not supported ", place(token.offset));
            case TokenKind::OpenEndBlock:
            case TokenKind::Inverse:
            case TokenKind::OpenInverseChain:
            // These four are left unread. parse_block and parse_chain look at them to continue or
            // close their block, and parse_root accepts End alone.
            case TokenKind::End: return program;
            default: return fail(unexpected(token, "text or a tag"));
            }
        }
    }

    Result<MustacheStatement> parse_mustache()
    {
        const auto& open = advance();
        bool unescaped = open.kind == TokenKind::OpenUnescaped;
        auto close_kind = unescaped ? TokenKind::CloseUnescaped : TokenKind::Close;
        // The lexer gives `{{` and `{{&` the same kind, so the written text has to tell them
        // apart. With `{{~&` the `&` is still the last character.
        bool escaped = !unescaped && !open.text.ends_with("&");
        MustacheStatement mustache;
        mustache.call = OSTREL_TRY(parse_call(open.offset, close_kind));
        const auto& close = *OSTREL_TRY(expect(close_kind, unescaped ? "`}}}`" : "`}}`"));
        mustache.escaped = escaped;
        mustache.strip = strip_flags(open, close);
        OSTREL_TRY_VOID(check_value_call(mustache.call));
        return mustache;
    }

    // A mustache or subexpression with parameters must name a helper; so must the built-in block
    // helpers' names, which only open blocks.
    Result<void> check_value_call(const Call& call, bool subexpression = false) const
    {
        auto* path = std::get_if<PathExpression>(&call.head->node);
        // A single bare name. `{{if}}` is refused below, whereas `{{./if}}`, `{{@if}}` and
        // `{{a.if}}` are not simple and are read as paths. A name bound by an enclosing block's
        // parameters is not simple either, so it is not taken as a helper.
        bool simple = path && !path->data && path->depth == 0 && path->parts.size() == 1 && !path->scoped && !path->block_param;
        if (simple && block_helper_named(path->parts[0]))
            return fail("`", path->parts[0], "` ", place(call.offset), " is a block helper: write {{#", path->parts[0], " ...}}");
        // `{{title}}` is a plain lookup and needs no helper, but `(title)` is a call even without
        // parameters and goes on to the test below.
        if (call.params.empty() && call.hash.empty() && !subexpression)
            return ok();
        if (!simple || !is_value_helper(path->parts[0])) {
            // The head is either a path or a literal, the two things parse_helper_name builds, so
            // std::get cannot fail here.
            auto name = path ? path->original : std::get<LiteralExpression>(call.head->node).original;
            return fail("unknown helper `", name, "` ", place(call.offset));
        }
        return ok();
    }

    bool is_value_helper(std::string_view name) const
    {
        for (auto builtin : k_builtin_value_helpers)
            if (builtin == name)
                return true;
        return m_helpers.is_registered(name);
    }

    Result<void> enter(std::size_t offset)
    {
        // Blocks, links of an else chain and subexpressions share this count. Level 100 is
        // accepted and level 101 fails. Each caller lowers the count once its construct is
        // complete; without that, constructs standing side by side would add up as if they were
        // nested.
        if (++m_depth > kMaxNesting)
            return fail("nested deeper than ", kMaxNesting, " levels ", place(offset));
        return ok();
    }

    // The opening tag of a block: the call, block parameters and the closing braces.
    struct BlockOpen {
        Call call;
        BlockHelper helper = BlockHelper::If;
        // The head as written, which the closing tag must repeat.
        std::string name;
        StripFlags strip;
    };

    Result<BlockOpen> parse_block_open()
    {
        const auto& open = advance();
        BlockOpen block;
        block.call = OSTREL_TRY(parse_call(open.offset, TokenKind::Close));
        if (peek().kind == TokenKind::OpenBlockParams) {
            advance();
            while (peek().kind == TokenKind::Id)
                block.call.block_params.push_back(advance().value);
            // Catches `as ||`, which would otherwise pass as a block without parameters.
            if (block.call.block_params.empty())
                return fail(unexpected(peek(), "a block parameter name"));
            OSTREL_TRY(expect(TokenKind::CloseBlockParams, "`|`"));
        }
        const auto& close = *OSTREL_TRY(expect(TokenKind::Close, "`}}`"));
        block.strip = strip_flags(open, close);
        auto* path = std::get_if<PathExpression>(&block.call.head->node);
        block.name = path ? path->original : std::get<LiteralExpression>(block.call.head->node).original;
        std::optional<BlockHelper> helper;
        // Only a single bare name can call a block helper: `{{#this.if x}}` and `{{#@if x}}` leave
        // `helper` empty and fail below.
        if (path && !path->data && path->depth == 0 && path->parts.size() == 1 && !path->scoped)
            helper = block_helper_named(path->parts[0]);
        if (!helper)
            return fail("unknown block helper `", block.name, "` ", place(open.offset));
        block.helper = *helper;
        // Hash parameters are not counted here, only positional ones.
        if (block.call.params.size() != 1)
            return fail("`#", block.name, "` ", place(open.offset), " takes exactly one parameter");
        return block;
    }

    Result<BlockStatement> parse_block()
    {
        const auto& open = peek();
        bool inverted = open.kind == TokenKind::OpenInverse;
        OSTREL_TRY_VOID(enter(open.offset));
        auto head = OSTREL_TRY(parse_block_open());
        // Pushed after the opening tag has been read, so the block's own parameter cannot refer to
        // the names it introduces. An empty list is pushed as well, because parse_path counts
        // levels by blocks, with or without names.
        m_block_params.push_back(head.call.block_params);
        auto program = OSTREL_TRY(parse_program());
        // Popped before any else part is read, so the names are unknown there: in `{{#each a as
        // |x|}}..{{else}}{{x}}{{/each}}` the last `x` is an ordinary path.
        m_block_params.pop_back();

        BlockStatement block;
        block.call = std::move(head.call);
        block.helper = head.helper;
        block.open_strip = head.strip;
        block.program = std::make_unique<Program>(std::move(program));

        const auto& next = peek();
        if (next.kind == TokenKind::Inverse) {
            const auto& inverse = advance();
            block.inverse_strip = strip_flags(inverse, inverse);
            // A second `{{else}}` ends this program too and is then refused below, where only a
            // closing tag is accepted.
            block.inverse = std::make_unique<Program>(OSTREL_TRY(parse_program()));
        } else if (next.kind == TokenKind::OpenInverseChain) {
            if (inverted)
                return fail(unexpected(next, "`{{else}}` or the closing tag"));
            auto chain = OSTREL_TRY(parse_chain());
            block.inverse_strip = chain.strip;
            block.inverse = std::move(chain.program);
        }

        const auto& end = peek();
        if (end.kind != TokenKind::OpenEndBlock) {
            // With the text used up there is no closing tag to point at, so the message gives the
            // place where the block was opened.
            if (end.kind == TokenKind::End)
                return fail("unclosed block `", head.name, "` opened ", place(open.offset));
            return fail(unexpected(end, "the closing tag"));
        }
        advance();
        auto close_name = OSTREL_TRY(parse_path_name());
        // Both names are put together from id values and written separators, so brackets make no
        // difference: `{{/[if]}}` closes `{{#if x}}`.
        if (close_name != head.name)
            return fail("`{{/", close_name, "}}` ", place(end.offset), " does not close `{{#", head.name, "}}` opened ",
                        place(open.offset));
        const auto& close = *OSTREL_TRY(expect(TokenKind::Close, "`}}`"));
        block.close_strip = strip_flags(end, close);
        // The else part is a chain, whose program holds exactly one block, so body[0] is that
        // block. In `{{#if a}}1{{else if b}}2{{/if~}}` the `~` is recorded on the outer block and
        // on the `b` link, which has no closing tag of its own.
        if (block.inverse && block.inverse->chained)
            std::get<BlockStatement>(block.inverse->body[0]).close_strip = block.close_strip;
        // `{{^if x}}A{{else}}B{{/if}}` ends with B as its program and A as its inverse. Without an
        // else part the program is null after the swap, so code that walks the tree must allow for
        // that.
        if (inverted)
            std::swap(block.program, block.inverse);
        --m_depth;
        return block;
    }

    // The closing tag's name as written.
    Result<std::string> parse_path_name()
    {
        std::string name;
        if (peek().kind == TokenKind::Data)
            name += advance().text;
        if (peek().kind == TokenKind::String || peek().kind == TokenKind::Number || peek().kind == TokenKind::Boolean ||
            peek().kind == TokenKind::Null || peek().kind == TokenKind::Undefined)
            return advance().value;
        name += OSTREL_TRY(expect(TokenKind::Id, "a block name"))->value;
        while (peek().kind == TokenKind::Sep) {
            name += advance().text;
            name += OSTREL_TRY(expect(TokenKind::Id, "a name"))->value;
        }
        return name;
    }

    // `strip` holds the flags of the link's own opening tag. The holder stores them as its
    // inverse_strip, since for the holder that tag is the else.
    struct Chain {
        std::unique_ptr<Program> program;
        StripFlags strip;
    };

    // {{else if x}} ...: a program holding one block, whose own inverse continues the chain.
    Result<Chain> parse_chain()
    {
        const auto& open = peek();
        // The holder's level is still counted while the link is read, and later links are read
        // inside this one. An `if` with 99 `else if` links thus reaches the limit of 100, and one
        // more fails.
        OSTREL_TRY_VOID(enter(open.offset));
        auto head = OSTREL_TRY(parse_block_open());
        m_block_params.push_back(head.call.block_params);
        auto program = OSTREL_TRY(parse_program());
        m_block_params.pop_back();

        BlockStatement block;
        block.call = std::move(head.call);
        block.helper = head.helper;
        block.open_strip = head.strip;
        block.program = std::make_unique<Program>(std::move(program));
        // A closing tag is not consumed here. It ends every link at once and is left for
        // parse_block, which checks its name against the block that began the chain.
        const auto& next = peek();
        if (next.kind == TokenKind::Inverse) {
            const auto& inverse = advance();
            block.inverse_strip = strip_flags(inverse, inverse);
            block.inverse = std::make_unique<Program>(OSTREL_TRY(parse_program()));
        } else if (next.kind == TokenKind::OpenInverseChain) {
            auto rest = OSTREL_TRY(parse_chain());
            block.inverse_strip = rest.strip;
            block.inverse = std::move(rest.program);
        }
        // As in handlebars.js: the first link of a chain takes the closing tag's flags (set by the
        // block that holds it), every later link those of its own opening tag.
        block.close_strip = head.strip;
        --m_depth;
        Chain chain;
        chain.strip = head.strip;
        chain.program = std::make_unique<Program>();
        // Marks the program as made from `{{else if}}`, so that parse_block knows it may reach
        // into body[0]. A program after a plain `{{else}}` does not get this mark here.
        chain.program->chained = true;
        chain.program->body.emplace_back(std::move(block));
        return chain;
    }

    Result<Call> parse_call(std::size_t offset, TokenKind close_kind)
    {
        Call call;
        call.offset = offset;
        call.head = std::make_unique<Expression>(OSTREL_TRY(parse_helper_name()));
        while (true) {
            const auto& next = peek();
            if (next.kind == close_kind || next.kind == TokenKind::OpenBlockParams)
                break;
            // `key=` looks like a positional parameter until the token after it is seen, so this
            // needs one token of lookahead.
            if (next.kind == TokenKind::Id && peek(1).kind == TokenKind::Equals)
                break;
            // A closer of the wrong kind also ends the list, so that the caller's expect can name
            // the one it wanted. For `{{{x}}` the message says that `}}}` was expected and `}}`
            // found, rather than that a value was missing.
            if (next.kind == TokenKind::Close || next.kind == TokenKind::CloseUnescaped || next.kind == TokenKind::CloseSexpr ||
                next.kind == TokenKind::End)
                break;
            call.params.push_back(OSTREL_TRY(parse_param()));
        }
        // Nothing positional is read after the first hash parameter: in `{{f k=1 x}}` the loop
        // stops at `x` and the caller reports it. A key written twice is appended twice, in the
        // order written.
        while (peek().kind == TokenKind::Id && peek(1).kind == TokenKind::Equals) {
            auto key = advance().value;
            advance();
            call.hash.emplace_back(std::move(key), OSTREL_TRY(parse_param()));
        }
        return call;
    }

    Result<Expression> parse_param()
    {
        if (peek().kind != TokenKind::OpenSexpr)
            return parse_helper_name();
        const auto& open = advance();
        OSTREL_TRY_VOID(enter(open.offset));
        SubExpression sub{OSTREL_TRY(parse_call(open.offset, TokenKind::CloseSexpr))};
        OSTREL_TRY(expect(TokenKind::CloseSexpr, "`)`"));
        // Passing true makes the head name a helper even when the parentheses hold nothing else.
        OSTREL_TRY_VOID(check_value_call(sub.call, true));
        --m_depth;
        return Expression{std::move(sub), open.offset};
    }

    Result<Expression> parse_helper_name()
    {
        const auto& token = peek();
        switch (token.kind) {
        case TokenKind::String: advance(); return literal(Value(token.value), token);
        case TokenKind::Boolean: advance(); return literal(Value(token.value == "true"), token);
        case TokenKind::Null: advance(); return literal(Value(nullptr), token);
        case TokenKind::Undefined: {
            advance();
            auto expression = literal(Value(nullptr), token);
            // The value is null as for `null`, so this flag is all that keeps the two apart.
            std::get<LiteralExpression>(expression.node).undefined = true;
            return expression;
        }
        case TokenKind::Number: advance(); return literal(parse_number(token.value), token);
        case TokenKind::Data: {
            advance();
            auto path = OSTREL_TRY(parse_path(true, token.offset));
            return Expression{std::move(path), token.offset};
        }
        case TokenKind::Id: {
            auto path = OSTREL_TRY(parse_path(false, token.offset));
            return Expression{std::move(path), token.offset};
        }
        default: return fail(unexpected(token, "a name or a value"));
        }
    }

    static Expression literal(Value value, const Token& token)
    {
        // Keeps the literal as written, quotes included, for messages. `undefined` starts out
        // false, and the one caller that needs it sets it afterwards.
        return Expression{LiteralExpression{std::move(value), false, token.text}, token.offset};
    }

    static Value parse_number(std::string_view text)
    {
        if (text.find('.') == std::string_view::npos) {
            std::int64_t integer = 0;
            // The whole text has to be used up for an integer. `12` becomes the integer 12, while
            // 9223372036854775808 is one too large for 64 bits, fails here and is read as a double
            // below.
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), integer);
            if (error == std::errc() && end == text.data() + text.size())
                return Value(integer);
        }
        double number = 0;
        std::from_chars(text.data(), text.data() + text.size(), number);
        return Value(number);
    }

    // ID (SEP ID)*, with ".", ".." and "this" taken as steps, as handlebars.js does.
    Result<PathExpression> parse_path(bool data, std::size_t offset)
    {
        PathExpression path;
        path.data = data;
        path.original = data ? "@" : "";
        bool first = true;
        while (true) {
            std::string separator;
            if (!first) {
                if (peek().kind != TokenKind::Sep)
                    break;
                // `a.b` and `a/b` give the same parts. The separator survives only in `original`,
                // which is used for messages and for matching the closing tag.
                separator = advance().text;
            }
            const auto& id = *OSTREL_TRY(expect(TokenKind::Id, "a name"));
            path.original += separator + id.value;
            // A bracketed segment has brackets in its text but not in its value, so `[..]` and
            // `[this]` are added as keys instead of being taken as steps.
            bool literal = id.text != id.value;
            if (!literal && (id.value == ".." || id.value == "." || id.value == "this")) {
                // Such steps may stand only at the front: `../../a` gives depth 2 and the part
                // `a`, while `a/../b` fails once `..` follows `a`.
                if (!path.parts.empty())
                    return fail("invalid path `", path.original, "` ", place(offset));
                if (id.value == "..")
                    ++path.depth;
            } else {
                path.parts.push_back(id.value);
            }
            first = false;
        }
        // A path that starts from an explicit context, such as `./name`, `../name` or `this.name`.
        // It is never matched with a helper or a block parameter, which gives templates a way to
        // reach a field of the same name. A path with `@` is not scoped, as its `original` starts
        // with that sign.
        path.scoped = path.original.starts_with(".") || path.original == "this" || path.original.starts_with("this.") ||
                      path.original.starts_with("this/");
        if (!data && path.depth == 0 && !path.scoped && !path.parts.empty()) {
            // Searches from the innermost block outwards, so an inner name hides an outer one. The
            // pair holds the number of blocks to go out and the position in that block's list:
            // with `as |a|` outside and `as |b c|` inside, `a` gives 1 and 0, and `c` gives 0 and
            // 1. Only the first part is compared, so `c.x` is found as well.
            for (std::size_t level = m_block_params.size(); level-- > 0;) {
                const auto& names = m_block_params[level];
                for (std::size_t idx = 0; idx < names.size(); ++idx) {
                    if (names[idx] == path.parts[0]) {
                        path.block_param = std::pair{m_block_params.size() - 1 - level, idx};
                        break;
                    }
                }
                if (path.block_param)
                    break;
            }
        }
        return path;
    }

    std::string_view m_text;
    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    std::size_t m_depth = 0;
    const HelperNames& m_helpers;
    // One entry for each block whose main part is being read, the innermost last.
    std::vector<std::vector<std::string>> m_block_params;
};

} // namespace

Result<Program> parse_template(std::string_view text, const HelperNames& helpers)
{
    auto tokens = OSTREL_TRY(lex_template(text));
    // The lexer has already succeeded here, so its errors are reported before any syntax error,
    // even one that stands earlier in the text.
    auto program = OSTREL_TRY(Parser(text, std::move(tokens), helpers).parse_root());
    // The parser has only recorded the `~` flags and removed no white space itself. This step
    // changes the finished tree in place, so it must run before the tree is handed out.
    apply_whitespace_control(program);
    return program;
}

} // namespace ostrel::handlebars
