// The only translation unit that includes the expression library: it is large and
// slow to compile, so dsp/CMakeLists.txt gives this file lighter options and
// switches off the library features the equation lanes do not use.

#include "dsp/ExpressionEvaluator.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <mrpt/3rdparty/exprtk.hpp>

namespace dsp_core
{
namespace
{
using SymbolTable = exprtk::symbol_table<double>;
using Expression = exprtk::expression<double>;
using Parser = exprtk::parser<double>;
using Token = exprtk::lexer::token;

/** Vector sizes inside vector sizes: deeper than this is refused. */
constexpr int kMaxScanDepth = 8;

struct LoopBoundExceeded final : std::runtime_error
{
    LoopBoundExceeded() : std::runtime_error("loop bound exceeded") {}
};

/** Turns a loop that runs past its bound into a failed evaluation. */
struct BoundedLoops final : exprtk::loop_runtime_check
{
    BoundedLoops()
    {
        loop_set = e_all_loops;
        max_loop_iterations = static_cast<exprtk::details::_uint64_t>(ExpressionEvaluator::kLoopIterationBudget);
    }

    void handle_runtime_violation(const violation_context&) override { throw LoopBoundExceeded(); }
};

/** The largest per-loop bound L with L^loops <= budget, so that nested loops cannot
    multiply their bounds past the budget of one evaluation. */
exprtk::details::_uint64_t perLoopBound(int loops)
{
    const long long budget = ExpressionEvaluator::kLoopIterationBudget;
    if (loops <= 1)
        return static_cast<exprtk::details::_uint64_t>(budget);

    long long bound = 1;
    for (;;)
    {
        const long long next = bound + 1;
        long long power = 1;
        bool fits = true;
        for (int i = 0; i < loops && fits; ++i)
        {
            power *= next;
            fits = power <= budget;
        }
        if (! fits)
            break;
        bound = next;
    }
    return static_cast<exprtk::details::_uint64_t>(bound);
}

bool isSymbol(const Token& token, const char* word)
{
    return token.type == Token::e_symbol && exprtk::details::imatch(token.value, std::string(word));
}

struct FormulaScan
{
    int loops = 0;
    long long vectorElements = 0;
    bool namesMorph = false; // the symbol m appears somewhere
};

bool scanFormula(const std::string& text, int depth, FormulaScan& scan);

/** Evaluates the size expression of a vector definition the way the library will
    (a constant expression), so that an oversized vector is refused before the
    library allocates it. */
bool evaluateVectorSize(const std::string& sizeText, int depth, FormulaScan& scan, double& size)
{
    FormulaScan inner;
    if (! scanFormula(sizeText, depth + 1, inner))
        return false;

    scan.loops += inner.loops;
    scan.vectorElements += inner.vectorElements;
    scan.namesMorph = scan.namesMorph || inner.namesMorph;
    if (scan.vectorElements > ExpressionEvaluator::kMaxVectorElements)
        return false;

    double x = 0.0, n = 0.0, m = 0.0;
    BoundedLoops loopCheck;
    loopCheck.max_loop_iterations = perLoopBound(inner.loops);
    SymbolTable symbols;
    symbols.add_variable("x", x);
    symbols.add_variable("n", n);
    symbols.add_variable("m", m);
    symbols.add_constants();
    Expression expression;
    expression.register_symbol_table(symbols);
    Parser parser;
    parser.register_loop_runtime_check(loopCheck);
    if (! parser.compile(sizeText, expression))
        return false;

    size = expression.value();
    return std::isfinite(size);
}

/** Counts the loops of a formula and adds up its vector definitions; false when the
    formula cannot be tokenised or defines more vector elements than allowed. */
bool scanFormula(const std::string& text, int depth, FormulaScan& scan)
{
    if (depth > kMaxScanDepth)
        return false;

    exprtk::lexer::generator lexer;
    if (! lexer.process(text))
        return false;

    const std::size_t count = lexer.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const Token token = lexer[i];
        if (isSymbol(token, "m"))
            scan.namesMorph = true;
        if (isSymbol(token, "for") || isSymbol(token, "while") || isSymbol(token, "repeat"))
        {
            ++scan.loops;
            continue;
        }

        if (token.type == Token::e_lsqrbracket)
        {
            // An index into a vector (a definition's brackets are skipped below). The library
            // checks a constant index when it compiles the formula but any other index at no
            // time, so only a plain number (or the size query "v[]") is accepted.
            if (i + 1 < count && lexer[i + 1].type == Token::e_rsqrbracket)
            {
                ++i;
                continue;
            }
            if (i + 2 < count && lexer[i + 1].type == Token::e_number && lexer[i + 2].type == Token::e_rsqrbracket)
            {
                i += 2;
                continue;
            }
            return false;
        }

        if (! isSymbol(token, "var") || i + 2 >= count)
            continue;

        const Token name = lexer[i + 1];
        const Token open = lexer[i + 2];
        if (name.type != Token::e_symbol || open.type != Token::e_lsqrbracket)
            continue;

        // Find the bracket that closes the size expression.
        std::size_t close = i + 3;
        int nesting = 1;
        for (; close < count; ++close)
        {
            const auto type = lexer[close].type;
            if (type == Token::e_lsqrbracket)
                ++nesting;
            else if (type == Token::e_rsqrbracket && --nesting == 0)
                break;
        }
        if (close >= count)
            return false;

        const std::size_t from = open.position + 1;
        const std::size_t to = lexer[close].position;
        if (from > to || to > text.size())
            return false;

        double size = 0.0;
        if (! evaluateVectorSize(text.substr(from, to - from), depth, scan, size))
            return false;

        if (size > static_cast<double>(ExpressionEvaluator::kMaxVectorElements - scan.vectorElements))
            return false;
        if (size > 0.0)
            scan.vectorElements += static_cast<long long>(std::ceil(size));

        i = close;
    }
    return true;
}
} // namespace

struct ExpressionEvaluator::Impl
{
    Impl(double& x, double& n, double& m)
    {
        symbolTable.add_variable("x", x);
        symbolTable.add_variable("n", n);
        symbolTable.add_variable("m", m);
        symbolTable.add_constants();
        expression.register_symbol_table(symbolTable);
        parser.register_loop_runtime_check(loopCheck);
    }

    // Declared first so that it outlives the compiled loops that point at it.
    BoundedLoops loopCheck;
    SymbolTable symbolTable;
    Expression expression;
    Parser parser;
};

ExpressionEvaluator::ExpressionEvaluator() noexcept = default;

ExpressionEvaluator::~ExpressionEvaluator() = default;

bool ExpressionEvaluator::compile(const std::string& formulaUtf8) noexcept
{
    impl.reset();
    x = n = m = 0.0;
    namesMorph = true;

    try
    {
        FormulaScan scan;
        if (! scanFormula(formulaUtf8, 0, scan))
            return false;

        auto created = std::make_unique<Impl>(x, n, m);
        created->loopCheck.max_loop_iterations = perLoopBound(scan.loops);
        if (! created->parser.compile(formulaUtf8, created->expression))
            return false;

        impl = std::move(created);
        namesMorph = scan.namesMorph;
        return true;
    }
    catch (...)
    {
        impl.reset();
        return false;
    }
}

double ExpressionEvaluator::evaluate() noexcept
{
    if (impl == nullptr)
        return std::numeric_limits<double>::quiet_NaN();

    try
    {
        return impl->expression.value();
    }
    catch (...)
    {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace dsp_core
