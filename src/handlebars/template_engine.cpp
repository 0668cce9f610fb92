// Rendering a parsed template against a JSON value.
//
// The context stack follows handlebars.js: a block body rendered with another value than the
// current one (each item, the value of `with`) pushes it, and "../" counts those pushes; `if` and
// `unless` render with the same value and push nothing. Data frames (@index, @key, @first, @last,
// @root) are copied for each item of `each`, with their parent kept for "@../index".

#include "handlebars/template_engine.hpp"

#include <optional>
#include <string_view>

#include "handlebars/template_syntax.hpp"
#include "handlebars/template_value_text.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"

namespace ostrel::handlebars {

namespace {

// Names register_helper refuses. call_helper answers `lookup` and `log` before it searches the
// registered helpers, so one registered under those names would not be reached.
constexpr std::string_view k_builtin_helpers[] = {"if", "unless", "each", "with", "lookup", "log"};

// A value met while rendering: one the data holds, one made on the way (a literal, a helper's
// answer, a length), or the text a registered helper wrote.
struct Evaluated {
    // Borrowed: points into the data, the parsed program, a data frame or a block parameter list,
    // and must not outlive it.
    const Value* ref = nullptr;
    std::optional<Value> owned;
    // Kept apart from `owned` because write() puts it out unescaped. get() gives null for it, so
    // code that accepts helper text has to test this member first.
    std::optional<std::string> helper_text;

    const Value* get() const { return owned ? &*owned : ref; }
    bool missing() const { return !owned && !ref && !helper_text; }

    static Evaluated of(const Value* value) { return {value, std::nullopt, std::nullopt}; }
    static Evaluated make(Value value) { return {nullptr, std::move(value), std::nullopt}; }

    // Copies the value. A missing one becomes JSON null, so the difference between missing and
    // null is lost from here on.
    Value to_value() const
    {
        if (helper_text)
            return Value(*helper_text);
        const auto* value = get();
        return value ? *value : Value(nullptr);
    }
};

// Frames made by render_each live on its call stack, so `parent` holds just while the body inside
// is being rendered.
struct DataFrame {
    const DataFrame* parent = nullptr;
    const Value* root = nullptr;
    // Unset in the root frame, so @index outside an `each` is missing, not 0; the same goes for
    // the three fields below.
    std::optional<Value> index;
    std::optional<Value> key;
    std::optional<Value> first;
    std::optional<Value> last;
};

// UTF-16 length of a UTF-8 text, JavaScript's String.prototype.length.
std::size_t utf16_length(std::string_view text)
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        auto byte = static_cast<unsigned char>(text[at]);
        // Continuation bytes add nothing; the lead byte counts for the whole character. From 0xF0
        // on it starts a four-byte character, which takes two UTF-16 units: "a", "é" and one emoji
        // are 7 bytes and give 1 + 1 + 2 = 4.
        if ((byte & 0xC0) == 0x80)
            continue;
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Reads a path part as a list position: "12" gives 1 * 10 + 2 = 12. "0" is accepted, "01" is not,
// as in JavaScript, where "01" is an ordinary property name.
std::optional<std::size_t> array_index(std::string_view part)
{
    // At most 18 digits stay below 10^18, so the sum cannot overflow a 64-bit size_t.
    if (part.empty() || part.size() > 18)
        return std::nullopt;
    std::size_t index = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            return std::nullopt;
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    if (part.size() > 1 && part[0] == '0')
        return std::nullopt;
    return index;
}

// One property of a value: an object's member, a list's item or length, a text's length.
Evaluated property(const Evaluated& base, std::string_view name)
{
    const auto* value = base.get();
    if (!value)
        return {};
    if (value->is_object()) {
        auto found = value->find(name);
        if (found == value->end())
            return {};
        // A member of an owned value is copied: resolve() overwrites its base with the result, and
        // a pointer into the old base would dangle. Borrowed values are passed on by pointer
        // without a copy.
        if (base.owned)
            return Evaluated::make(*found);
        return Evaluated::of(&*found);
    }
    if (value->is_array()) {
        if (name == "length")
            return Evaluated::make(Value(value->size()));
        auto index = array_index(name);
        if (!index || *index >= value->size())
            return {};
        if (base.owned)
            return Evaluated::make((*value)[*index]);
        return Evaluated::of(&(*value)[*index]);
    }
    if (value->is_string() && name == "length")
        return Evaluated::make(Value(utf16_length(value->get_ref<const std::string&>())));
    return {};
}

} // namespace

// Holds the state of one rendering. Contexts, block parameters and data frames are kept as
// pointers to values owned elsewhere, and each is put back when the body that needed it ends,
// whether or not that body failed.
class Renderer {
public:
    Renderer(const TemplateEngine& engine, std::string_view text, const Value& data) : m_engine(engine), m_text(text)
    {
        m_root_frame.root = &data;
        m_data = &m_root_frame;
        // The data itself is the bottom context, so m_depths.back() is valid throughout the
        // rendering.
        m_depths.push_back(&data);
    }

    // Appends to `out`. After a failure the text written up to that point is still in it.
    Result<void> render(const Program& program, std::string& out)
    {
        m_out = &out;
        return render_body(program);
    }

private:
    Result<void> render_body(const Program& program)
    {
        for (const auto& statement : program.body) {
            if (const auto* content = std::get_if<ContentStatement>(&statement))
                m_out->append(content->value);
            else if (const auto* mustache = std::get_if<MustacheStatement>(&statement))
                OSTREL_TRY_VOID(render_mustache(*mustache));
            else if (const auto* block = std::get_if<BlockStatement>(&statement))
                OSTREL_TRY_VOID(render_block(*block));
        }
        return ok();
    }

    // A block body with `context` as `this` (pushed when it is another value than the current).
    Result<void> render_with(const Program* program, const Value* context, const std::vector<Value>* block_params = nullptr)
    {
        // A block without the branch that was chosen, such as an `if` with no else, writes
        // nothing.
        if (!program)
            return ok();
        // Compares addresses, not contents: `with this` yields the current pointer and pushes
        // nothing, while an equal value stored elsewhere is pushed and adds a "../" level.
        bool pushed = context != m_depths.back();
        if (pushed)
            m_depths.push_back(context);
        if (block_params)
            m_block_params.push_back(block_params);
        // The result is held back so that both stacks are popped after a failure too.
        auto result = render_body(*program);
        if (block_params)
            m_block_params.pop_back();
        if (pushed)
            m_depths.pop_back();
        return result;
    }

    void write(const Evaluated& value, bool escaped)
    {
        // Helper text goes out as it is, even from an escaping mustache; a helper that wants
        // escaping returns JSON instead.
        if (value.helper_text) {
            m_out->append(*value.helper_text);
            return;
        }
        const auto* json = value.get();
        if (!json)
            return;
        if (json->is_string()) {
            const auto& text = json->get_ref<const std::string&>();
            if (escaped)
                m_engine.m_escape(text, *m_out);
            else
                m_out->append(text);
            return;
        }
        // Numbers, lists and the rest are turned into text first and then escaped like strings,
        // since the text of a list can contain markup from its items.
        std::string text;
        append_js_text(*json, text);
        if (escaped)
            m_engine.m_escape(text, *m_out);
        else
            m_out->append(text);
    }

    Result<void> render_mustache(const MustacheStatement& mustache)
    {
        auto value = OSTREL_TRY(evaluate_call(mustache.call, false));
        write(value, mustache.escaped);
        return ok();
    }

    // The name a call's head gives when it can name a helper.
    static std::optional<std::string_view> helper_name(const Call& call)
    {
        // A helper is named by one plain part. Data variables, "../" paths, paths of several
        // parts, scoped paths and block parameters stand for values even when a helper has the
        // same name.
        const auto* path = std::get_if<PathExpression>(&call.head->node);
        if (!path || path->data || path->depth != 0 || path->parts.size() != 1 || path->scoped || path->block_param)
            return std::nullopt;
        return path->parts[0];
    }

    // A mustache or subexpression: a helper call, or the value its head names.
    Result<Evaluated> evaluate_call(const Call& call, bool subexpression)
    {
        auto name = helper_name(call);
        bool has_arguments = !call.params.empty() || !call.hash.empty();
        // Arguments or a subexpression force a helper call, so an unknown name there fails. A bare
        // {{name}} is a call just when such a helper exists; otherwise it is looked up in the
        // data.
        if (name && (has_arguments || subexpression || is_helper(*name)))
            return call_helper(*name, call);
        if (const auto* literal = std::get_if<LiteralExpression>(&call.head->node)) {
            // handlebars.js reads {{"name"}} and {{1}} as the member of that name.
            std::string member = literal->value.is_string() ? literal->value.get<std::string>() : literal->original;
            // With a list as the current context, {{1}} gives its second item. A member that is
            // not there writes nothing, even in strict mode, because this way does not pass
            // through the check in evaluate().
            return property(Evaluated::of(m_depths.back()), member);
        }
        return evaluate(*call.head, true);
    }

    bool is_helper(std::string_view name) const
    {
        return name == "lookup" || name == "log" || m_engine.m_helpers.find(name) != m_engine.m_helpers.end();
    }

    Result<Evaluated> call_helper(std::string_view name, const Call& call)
    {
        std::vector<Evaluated> params;
        params.reserve(call.params.size());
        // Arguments come before the search for the helper, so in strict mode a missing variable is
        // reported ahead of an unknown helper name.
        for (const auto& param : call.params)
            params.push_back(OSTREL_TRY(evaluate(param, true)));

        if (name == "lookup") {
            // A falsy owner is itself the answer: looking up a field of 0 gives 0, not a missing
            // value.
            if (params.empty() || is_js_falsy(params[0].get()))
                return params.empty() ? Evaluated{} : Evaluated::make(params[0].to_value());
            if (params.size() < 2 || !params[1].get())
                return Evaluated{};
            // The field goes through text, so the number 1 and the text "1" reach the same list
            // item.
            std::string field;
            append_js_text(*params[1].get(), field);
            // The owner is copied into an owned value, which makes property() copy its result as
            // well; a pointer into this local would be dead on return.
            auto owner = Evaluated::make(params[0].to_value());
            return property(owner, field);
        }
        // Joins the arguments with single spaces into one log line and writes nothing to the
        // output; a missing argument is logged as null would be.
        if (name == "log") {
            std::string line;
            for (const auto& param : params) {
                if (!line.empty())
                    line += ' ';
                append_js_text(param.to_value(), line);
            }
            log::get("ostrel_lib::templates")->info("{}", line);
            return Evaluated{};
        }

        auto helper = m_engine.m_helpers.find(name);
        if (helper == m_engine.m_helpers.end())
            return fail("unknown helper `", name, "` ", describe_place(m_text, call.offset));
        // Helpers receive copies, with JSON null in place of a missing argument, so they cannot
        // tell the two apart.
        std::vector<Value> values;
        values.reserve(params.size());
        for (const auto& param : params)
            values.push_back(param.to_value());
        Value hash = Value::object();
        // Filled in the order of the call, so when a key is repeated its last value wins.
        for (const auto& [key, expression] : call.hash)
            hash[key] = OSTREL_TRY(evaluate(expression, true)).to_value();
        auto output = OSTREL_TRY(helper->second(HelperCall{name, values, hash}));
        // The kind of output decides about escaping: text keeps its own slot and is written raw,
        // JSON is treated like a value from the data.
        if (output.kind == HelperOutput::Kind::Text)
            return Evaluated{nullptr, std::nullopt, std::move(output.text)};
        return Evaluated::make(std::move(output.json));
    }

    // A parameter or a path. `strict` says whether strict mode may refuse a missing value here.
    Result<Evaluated> evaluate(const Expression& expression, bool strict)
    {
        if (const auto* literal = std::get_if<LiteralExpression>(&expression.node)) {
            // A literal undefined is missing on purpose, so it leaves before the strict check.
            if (literal->undefined)
                return Evaluated{};
            return Evaluated::of(&literal->value);
        }
        if (const auto* sub = std::get_if<SubExpression>(&expression.node))
            return evaluate_call(sub->call, true);
        const auto& path = std::get<PathExpression>(expression.node);
        auto value = resolve(path);
        // Judges the end of the path alone: if `a` is absent, `a.b.c` is refused under its full
        // name. A member that exists and holds null is not missing and passes.
        if (strict && value.missing() && m_engine.m_strict == StrictMode::On)
            return fail("variable `", path.original, "` not found ", describe_place(m_text, expression.offset));
        return value;
    }

    // Picks a starting value from the block parameters, the data frames or the context stack, then
    // walks the remaining parts. Whatever cannot be found comes back as missing; whether that is
    // an error is left to evaluate().
    Evaluated resolve(const PathExpression& path)
    {
        Evaluated base;
        std::size_t first_part = 0;
        if (path.block_param) {
            auto [level, index] = *path.block_param;
            if (level >= m_block_params.size())
                return {};
            // Level 0 is the innermost block with parameters, the last in the list: with two such
            // blocks open, level 1 is entry 2 - 1 - 1 = 0.
            const auto& params = *m_block_params[m_block_params.size() - 1 - level];
            // `with` supplies a single value, so a second name declared on it is missing.
            if (index >= params.size())
                return {};
            base = Evaluated::of(&params[index]);
            first_part = 1;
        } else if (path.data) {
            const DataFrame* frame = m_data;
            // "@../index" takes one step outwards. Climbing past the root frame ends with a null
            // frame and so a missing value.
            for (std::size_t step = 0; step < path.depth && frame; ++step)
                frame = frame->parent;
            if (!frame || path.parts.empty())
                return {};
            const auto& name = path.parts[0];
            const std::optional<Value>* field = nullptr;
            if (name == "root")
                base = Evaluated::of(frame->root);
            else if (name == "index")
                field = &frame->index;
            else if (name == "key")
                field = &frame->key;
            else if (name == "first")
                field = &frame->first;
            else if (name == "last")
                field = &frame->last;
            else
                return {};
            if (field)
                base = *field ? Evaluated::of(&**field) : Evaluated{};
            first_part = 1;
        } else {
            // Refused before the subtraction below, which would wrap around. With three contexts,
            // "../" reads entry 3 - 1 - 1 = 1, and a depth of 3 is already missing.
            if (path.depth >= m_depths.size())
                return {};
            base = Evaluated::of(m_depths[m_depths.size() - 1 - path.depth]);
        }
        // Once the base is missing, property() keeps it missing, so `a.b.c` needs no test between
        // parts. With no parts left the starting value itself is the answer, as for `this`.
        for (std::size_t idx = first_part; idx < path.parts.size(); ++idx)
            base = property(base, path.parts[idx]);
        return base;
    }

    Result<void> render_block(const BlockStatement& block)
    {
        const Program* program = block.program.get();
        const Program* inverse = block.inverse.get();
        switch (block.helper) {
        case BlockHelper::If:
        case BlockHelper::Unless: {
            // Not strict: testing a variable that is not there is simply false. Arguments of a
            // helper called inside the condition are still checked, because call_helper evaluates
            // them strictly.
            auto condition = OSTREL_TRY(evaluate(block.call.params[0], false));
            bool include_zero = false;
            // With includeZero set to a truthy value, a condition of 0 selects the main body
            // instead of the else branch.
            for (const auto& [key, expression] : block.call.hash)
                if (key == "includeZero")
                    include_zero = !is_js_falsy(OSTREL_TRY(evaluate(expression, false)).get());
            // get() is null for helper text, so that text is judged here by whether it is empty.
            bool truthy = condition.helper_text ? !condition.helper_text->empty() : is_truthy(condition.get(), include_zero);
            if (block.helper == BlockHelper::Unless)
                truthy = !truthy;
            return render_with(truthy ? program : inverse, m_depths.back());
        }
        case BlockHelper::With: {
            auto subject = OSTREL_TRY(evaluate(block.call.params[0], true));
            // Gives helper text an address to serve as context. It is declared outside the `if`
            // because the context stack points at it until the body is done.
            Value holder;
            const Value* context = subject.get();
            if (subject.helper_text) {
                holder = Value(*subject.helper_text);
                context = &holder;
            }
            // A subject that is missing outside strict mode arrives as a null pointer and has to
            // leave here, since the context is dereferenced below. The else branch keeps the
            // current context.
            if (is_empty_value(context))
                return render_with(inverse, m_depths.back());
            std::vector<Value> params;
            if (!block.call.block_params.empty())
                params.push_back(*context);
            return render_with(program, context, block.call.block_params.empty() ? nullptr : &params);
        }
        case BlockHelper::Each: return render_each(block, program, inverse);
        }
        return ok();
    }

    Result<void> render_each(const BlockStatement& block, const Program* program, const Program* inverse)
    {
        // Held for the whole loop: the items pushed as contexts may point into a value this object
        // owns.
        auto subject = OSTREL_TRY(evaluate(block.call.params[0], true));
        const Value* list = subject.get();
        std::size_t count = 0;
        // Anything but a list or an object, a text for instance, leaves the count at 0 and so
        // renders the else branch, just like an empty list.
        if (list && (list->is_array() || list->is_object())) {
            std::size_t total = list->size();
            bool wants_params = !block.call.block_params.empty();
            const DataFrame* parent = m_data;
            std::size_t idx = 0;
            for (auto item = list->begin(); item != list->end(); ++item, ++idx) {
                // The copy carries @root along; the parent and the other four fields are then set
                // for this item.
                DataFrame frame = *parent;
                frame.parent = parent;
                frame.index = Value(idx);
                // For an object with members a and b, the second round has index 1, key "b", first
                // false and last true, as 1 + 1 equals the total of 2. In a list the key equals
                // the index.
                frame.key = list->is_array() ? Value(idx) : Value(item.key());
                frame.first = Value(idx == 0);
                frame.last = Value(idx + 1 == total);
                std::vector<Value> params;
                if (wants_params) {
                    // The order is fixed by position: the first declared name is the item, the
                    // second its key or index.
                    params.push_back(*item);
                    params.push_back(*frame.key);
                }
                m_data = &frame;
                auto result = render_with(program, &*item, wants_params ? &params : nullptr);
                // Restored before the result is looked at, since `frame` ends with this round and
                // m_data must not keep pointing to it.
                m_data = parent;
                OSTREL_TRY_VOID(result);
                ++count;
            }
        }
        if (count == 0)
            return render_with(inverse, m_depths.back());
        return ok();
    }

    const TemplateEngine& m_engine;
    // The template's source, used to describe the place of an error.
    std::string_view m_text;
    std::string* m_out = nullptr;
    // The current context is last; "../" counts back from it.
    std::vector<const Value*> m_depths;
    DataFrame m_root_frame;
    const DataFrame* m_data = nullptr;
    // One entry for each open block that declares parameters, innermost last. The lists belong to
    // the render_block and render_each calls still running.
    std::vector<const std::vector<Value>*> m_block_params;
};

void html_escape(std::string_view text, std::string& out)
{
    out.reserve(out.size() + text.size());
    // Start of the stretch not yet copied. For "a<b" the loop stops at 1, appends "a" and the
    // entity and sets this to 2; the append after the loop adds "b".
    std::size_t plain = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string_view entity;
        switch (text[at]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&#x27;"; break;
        case '`': entity = "&#x60;"; break;
        case '=': entity = "&#x3D;"; break;
        // Continues the loop, not the switch, so ordinary characters skip the append below and are
        // copied later in one piece.
        default: continue;
        }
        out.append(text.substr(plain, at - plain)).append(entity);
        plain = at + 1;
    }
    out.append(text.substr(plain));
}

// Has the same signature as html_escape, so either can serve as the engine's escape function.
void no_escape(std::string_view text, std::string& out)
{
    out.append(text);
}

Result<void> TemplateEngine::register_helper(std::string name, Helper helper)
{
    if (name.empty())
        return fail("a helper needs a name");
    for (auto builtin : k_builtin_helpers)
        if (builtin == name)
            return fail("`", name, "` is a built-in helper and cannot be replaced");
    // Registering a name a second time replaces the earlier helper without an error.
    m_helpers.insert_or_assign(std::move(name), std::move(helper));
    return ok();
}

// Parses without rendering, so missing variables, which depend on the data, are not found here.
Result<void> TemplateEngine::check_syntax(std::string_view text) const
{
    std::function<bool(std::string_view)> registered = [this](std::string_view name) {
        return m_helpers.find(name) != m_helpers.end();
    };
    OSTREL_TRY(parse_template(text, HelperNames{registered}));
    return ok();
}

Result<std::string> TemplateEngine::render(std::string_view text, const Value& data) const
{
    // The parser is told which helpers are registered at this moment, by the same test
    // check_syntax uses.
    std::function<bool(std::string_view)> registered = [this](std::string_view name) {
        return m_helpers.find(name) != m_helpers.end();
    };
    auto program = OSTREL_TRY(parse_template(text, HelperNames{registered}));
    std::string out;
    out.reserve(text.size());
    // On failure the error is returned and the partial text is dropped with `out`.
    OSTREL_TRY_VOID(Renderer(*this, text, data).render(program, out));
    return out;
}

} // namespace ostrel::handlebars
