#pragma once

#include <memory>
#include <string>

namespace dsp_core
{

/** One compiled formula of an equation lane with its variables "x", "n" and "m".

    The expression library is kept behind this wrapper so that only one translation
    unit compiles it. The formula's variables are bound to the three members by
    reference, so an evaluator never moves once created: hold it through an owning
    pointer.

    Formulas come from presets, host states and downloads, so the wrapper bounds
    what one can cost: loops are limited by a run-time iteration check(a formula
    with several loops shares one iteration budget per evaluation, whatever their
    nesting), vector definitions are limited in total size, and no exception leaves
    the wrapper. */
class ExpressionEvaluator
{
public:
    /** Iterations one evaluation may spend in loops(split between the formula's loops). */
    static constexpr long long kLoopIterationBudget = 10000;
    /** Elements all vector definitions of one formula may hold together. */
    static constexpr long long kMaxVectorElements = 65536;

    ExpressionEvaluator() noexcept;
    ~ExpressionEvaluator();

    ExpressionEvaluator(const ExpressionEvaluator&) = delete;
    ExpressionEvaluator& operator=(const ExpressionEvaluator&) = delete;
    ExpressionEvaluator(ExpressionEvaluator&&) = delete;
    ExpressionEvaluator& operator=(ExpressionEvaluator&&) = delete;

    /** Compiles the formula(UTF-8). Returns false on a syntax error, an unknown name,
        an oversized vector definition or any internal failure; the evaluator is then
        not compiled. */
    bool compile(const std::string& formulaUtf8) noexcept;

    bool isCompiled() const noexcept { return impl != nullptr; }

    /** Whether the compiled formula names "m" anywhere (in any letter case). A formula that
        does not gives the same value whatever m holds. True while nothing is compiled. */
    bool usesMorph() const noexcept { return namesMorph; }

    /** Evaluates the compiled formula with the current x, n and m. Returns NaN when
        nothing is compiled or the evaluation fails(a loop ran past its bound, or the
        library reported an error). */
    double evaluate() noexcept;

    double x = 0.0;
    double n = 0.0;
    double m = 0.0;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    bool namesMorph = true;
};

} // namespace dsp_core
