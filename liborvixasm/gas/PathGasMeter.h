#pragma once

#include <liborvixasm/gas/GasMeter.h>
#include <liborvixasm/gas/IndexSet.h>
#include <liborvixasm/optimiser/KnownState.h>

#include <liborvixasm/AssemblyItem.h>
#include <liborvixasm/OrvixVersion.h>

#include <libcore/Common.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace dev::zol
{

/// One path waiting to be followed.
struct GasPath
{
    uint64_t index = 0;
    std::shared_ptr<KnownState> state;
    u256 largestMemoryAccess;
    GasMeter::GasConsumption gas;
    /// The indices of the Tag and JUMPDEST items already passed on this path.
    IndexSet visitedTagIndices;
};

/// The largest gas bound over all paths from an item until execution stops, following the jumps the symbolic state
/// resolves; infinite for an unknown jump target, a loop or an unbounded item. One meter answers any number of
/// questions about its items, estimateMax each from nothing: only the index of their tags, built with the meter, is
/// shared, the calls that estimateMaxOfCalls is asked about share their walk through the selector tests, and the
/// functions that estimateMaxOfFunction is asked about share the stretches they pass.
///
/// A question is answered by up to two searches. The first follows the waiting paths from the largest item index
/// down and drops a path sent to an item that a path with more gas was sent to before. If it prices more than
/// c_maxSteps items, its answer is dropped and a second search starts, from the smallest index up, which joins the
/// paths that meet at a jump destination into one. A search that still has paths waiting after it took c_maxPaths
/// off its queue answers infinite at once, the first as well as the second: no second search follows it.
class PathGasMeter
{
public:
    PathGasMeter(AssemblyItems const& _items, corvel::OrvixVersion _orvixVersion);
    ~PathGasMeter();

    GasMeter::GasConsumption estimateMax(uint64_t _startIndex, std::shared_ptr<KnownState> const& _state);

    /// estimateMax(_entry, state) where state is an empty state told that the stack holds @a _parameterSlots unknown
    /// parameters above a pushed @a _returnTag: the entry of an internal function. Code whose prices the state plays
    /// no part in and whose jumps go to tags it pushes itself is priced once for all the questions (see Stretch), so
    /// that a chain of n functions, each calling the next, costs n items and not n squared over 2.
    GasMeter::GasConsumption estimateMaxOfFunction(uint64_t _entry, unsigned _parameterSlots, u256 const& _returnTag);

    /// Tells an empty state what a call with the selector holds.
    using CallPreparation = std::function<void(KnownState&, u256 const& _selector)>;

    /// For each of @a _selectors in turn, the figure estimateMax(0, state) gives, where state is an empty state that
    /// @a _prepare has told what a call with that selector holds, the selector itself among it as a pushed constant.
    /// Asked one by one, the i-th call of a dispatcher walks the i - 1 selector tests before its own; here the calls
    /// share one walk through the tests when the selectors come in the order of the tests, so a dispatcher of n
    /// functions is walked once, not n times. The walk is made for the first call, in a store of classes of its own,
    /// up to the first test; each call binds the class of the selector to its own selector, takes the walk on over
    /// the tests before its own and goes on with its own search, whose additions to the store it takes out again.
    ///
    /// Why the figures are exact. A call goes on from the walk only where the walk holds what the call's own walk
    /// would hold at the same item: the same expressions, made in the same order, so with the same class numbers; the
    /// same stack, storage, memory, gas, memory bound and visited destinations. The numbers matter: they order the
    /// operands of commutative operations, which the simplification rules match in that order, and the known words
    /// of storage and memory, whose comparisons make classes in turn. From there the call's search is its own. The
    /// guards that keep the walk there, each named where it is kept:
    /// - binding: no class of the walk holds the call's selector already, a constant of the code before the tests or
    ///   the selector of a test passed, which the call's own preparation would have found instead of making a class
    ///   (standsWhereWalkStood, then ExpressionClasses::replaceConstant in bindSelector);
    /// - preamble: the call's own preparation and walk up to the first test, made in a store of its own, made the same
    ///   expressions in the same order and stand where the walk stood there, for the code before the tests may read
    ///   the selector in any way (standsWhereWalkStood);
    /// - tests passed: each test the walk passed read the class of the selector only as the value on the stack,
    ///   compared with the test's own constant, which the first rule for EQ folds to whether the two are equal, so
    ///   the test does the same for every selector but its own; nothing it looked up fell into the selector's class;
    ///   and it was tried only on a stack whose top is known, as a placeholder made for an unseen element would stay
    ///   in the walk's state when the store is rolled back (passSelectorTests);
    /// - one step: a test priced at once makes the look-ups that feeding its five items would make, in the same order
    ///   (passUntakenSelectorTest);
    /// - rollback: a call's search adds to the store only what ExpressionClasses::rollBack takes out again, so the
    ///   next call finds it as the walk left it (searchFromWalk).
    /// A call that fails the binding or the preamble makes its own walk the shared one; the walk stops before a test
    /// that fails the third, and the calls go on from there. A call whose walk reaches no test (the code before the
    /// tests branches or ends, or its own test comes first in a form the meter does not know) is asked on its own,
    /// and after two such calls in a row so are the rest.
    std::vector<GasMeter::GasConsumption> estimateMaxOfCalls(std::vector<u256> const& _selectors,
                                                             CallPreparation const& _prepare);
    /// The walks through the selector tests that estimateMaxOfCalls has made so far: one for a dispatcher whose calls
    /// all share it.
    size_t dispatchWalksMade() const { return m_dispatchWalksMade; }
    /// The selector tests that estimateMaxOfCalls has moved its walks over so far, for the calls after them: one per
    /// test before the last call's own when the calls share the walk, none when each call prices them on its own.
    size_t selectorTestsPassedByWalks() const { return m_selectorTestsPassedByWalks; }
    /// The searches that estimateMaxOfFunction has made because the stretches did not give the figure.
    size_t functionSearchesMade() const { return m_functionSearchesMade; }
    /// The items priced into stretches so far: each item at most once however many questions pass it.
    size_t stretchItemsPriced() const { return m_stretchItemsPriced; }

    /// Paths taken off the queue after which a search gives up as infinite, with no second search.
    static constexpr size_t c_maxPaths = 100000;
    /// Items priced over all paths after which a search gives up: the first hands over to the second, the second
    /// answers infinite. Paths that part at every branch and run on to the end, one a branch, make the work grow with
    /// the square of the code's length, or faster.
    static constexpr size_t c_maxSteps = 1000000;

private:
    /// Which waiting path a search follows next, and what it does with two paths that meet.
    enum class Search
    {
        /// The path at the largest index first; a path sent to an item that a path with more gas was sent to
        /// before is dropped, one with as much or more replaces the path waiting there.
        LargestIndexFirstDroppingCheaper,
        /// The path at the smallest index first; a path that reaches a jump destination where another waits, by a jump
        /// or by falling through, is joined into it.
        SmallestIndexFirstJoining
    };

    /// A stack element as a stretch sees it: an element it was given, a pushed tag, or anything else.
    struct StackValue;
    /// What the items from a tag do where the state plays no part: every item has a state-free price
    /// (GasMeter::stateFreeGas), and every jump goes to a tag pushed on the way or to an element the stretch was given.
    /// The search then follows one path whatever the state: a jump queues the path at its only target, the only path
    /// waiting, and the items' prices, the tags passed and the items' effect on the stack, as far as the jumps need
    /// it, are those of any state. So a stretch is priced once and stands for the part of any walk from its tag to
    /// the jump to a given element, the return of a function: the walk adds the stretch's gas, items, jumps and tags
    /// and goes on at the element's tag. A tag passed twice on the whole path is a loop, infinite; so is a path of
    /// more than c_maxSteps items, or of c_maxPaths jumps or more, as the search gives them.
    struct Stretch;
    /// Where a stretch ends.
    enum class StretchEnd;
    /// The gas, items, jumps and tags of a part of a path.
    struct PathPart;
    /// The stack as a stretch changes it.
    class StackPicture;
    /// Stretches are priced by recursion, three frames a level: this bounds the stack they take, with room to
    /// spare under the address sanitizer's larger frames.
    static constexpr unsigned c_maxStretchDepth = 256;

    /// The stretch from the Tag item at @a _index, priced now if not before, in @a _stretch; its end when that is
    /// not one of the two a stretch can have.
    StretchEnd stretchFrom(uint64_t _index, unsigned _depth, Stretch const*& _stretch);
    /// Prices the items from @a _index into @a _part, with @a _stack, up to a jump, and goes on as followStretches.
    StretchEnd followStateFree(uint64_t _index, StackPicture& _stack, PathPart& _part, size_t& _exitDepth, unsigned _depth);
    /// Adds the stretch from @a _index to @a _part and @a _stack, then the stretch at the tag it leaves to, and so on.
    StretchEnd followStretches(uint64_t _index, StackPicture& _stack, PathPart& _part, size_t& _exitDepth, unsigned _depth);

    /// The first path of the calls of estimateMaxOfCalls up to a selector test, kept in a store of classes of its own
    /// that every call's search goes on in.
    struct DispatchWalk;

    /// The largest gas over the paths from @a _startIndex, or nothing when the work passes c_maxSteps.
    std::optional<GasMeter::GasConsumption> search(uint64_t _startIndex, std::shared_ptr<KnownState> const& _state,
                                                   Search _search);
    /// Follows the waiting paths as search does once it has taken @a _pathsTaken of them, whose largest gas was
    /// @a _gas.
    std::optional<GasMeter::GasConsumption> continueSearch(Search _search, size_t _pathsTaken, GasMeter::GasConsumption _gas);

    /// The call's figure from @a _walk, moved on to the call's own selector test, or from a walk made for the call
    /// when there is none or it cannot stand where the call's own would; nothing, and no walk, when the call's own
    /// walk reaches no selector test.
    std::optional<GasMeter::GasConsumption> estimateMaxOfCall(std::unique_ptr<DispatchWalk>& _walk, u256 const& _selector,
                                                              CallPreparation const& _prepare);
    /// Prepares a call with @a _selector in a store of its own and follows its first path, as the first search does,
    /// up to the first selector test; nothing when the preparation pushes no @a _selector or the path branches or
    /// ends before a selector test.
    std::unique_ptr<DispatchWalk> walkToSelectorTests(u256 const& _selector, CallPreparation const& _prepare);
    /// True when @a _walk, its selector's class bound to @a _selector, would stand where @a _own, the call's own walk
    /// up to the first selector test, stands: the binding is free to make, and @a _own made the same classes in the
    /// same order and stands where @a _walk stood there. Changes nothing; on false the caller puts @a _own in the
    /// place of @a _walk.
    static bool standsWhereWalkStood(DispatchWalk const& _walk, u256 const& _selector, DispatchWalk const& _own);
    /// Binds the selector's class of @a _walk to @a _selector, once standsWhereWalkStood has found it free to.
    static void bindSelector(DispatchWalk& _walk, u256 const& _selector);
    /// Moves @a _walk over the selector tests before the one of @a _selector, each one that the state decides as not
    /// taken by the selector's class alone.
    void passSelectorTests(DispatchWalk& _walk, u256 const& _selector);
    /// The search of a call that goes on from @a _walk, after which the store holds again what it held before.
    GasMeter::GasConsumption searchFromWalk(DispatchWalk& _walk);

    /// Keeps, replaces, drops or joins @a _newPath as @a _search does with paths that meet.
    void queue(std::unique_ptr<GasPath>&& _newPath, Search _search);
    /// Makes @a _waiting stand for both paths: the larger gas and memory, the knowledge both share, the destinations
    /// either passed.
    static void join(GasPath& _waiting, GasPath const& _arriving);
    /// Records that @a _gas reaches the item at @a _index; false, recording nothing, when more gas reached it before.
    bool arrive(uint64_t _index, GasMeter::GasConsumption const& _gas);
    /// Takes the next path off the queue and follows it; @returns the gas it reached.
    GasMeter::GasConsumption followNextPath(Search _search);
    /// Prices the items of @a _path from its index until it stops, ends, is joined into a waiting path or turns
    /// infinite, queueing a path at every jump target on the way; @returns the gas it reached.
    GasMeter::GasConsumption followPath(GasPath& _path, Search _search);
    /// Follows @a _path as the first search does, but stops before the first selector test, its index, gas and
    /// memory written back to the path; @returns true when it stands there, false when it stopped before one.
    bool followPathToSelectorTest(GasPath& _path);
    enum class Pause
    {
        Never,
        AtSelectorTest
    };
    /// What walkPath leaves: the gas the path reached, and whether it paused before a selector test instead of
    /// stopping.
    struct WalkedPath
    {
        GasMeter::GasConsumption gas;
        bool paused = false;
    };
    /// The walk of followPath and followPathToSelectorTest.
    WalkedPath walkPath(GasPath& _path, Search _search, Pause _pause);
    /// When the items from @a _index are a selector test of the dispatcher (DUP1, PUSH selector, EQ, PUSH tag, JUMPI,
    /// or PUSH selector, DUP2, EQ, PUSH tag, JUMPI) that @a _state decides as not taken, adds their gas to @a _gas,
    /// counts their steps and @returns true, leaving the state and its classes exactly as pricing them one by one
    /// would; else @returns false and leaves the figures to the item-by-item walk, which makes again, and finds, each
    /// look-up made before the test was refused.
    bool passUntakenSelectorTest(uint64_t _index, KnownState& _state, GasMeter::GasConsumption& _gas);
    /// The index of the Tag item of @a _tag, or the end of the items when there is none.
    uint64_t tagPosition(u256 const& _tag) const;

    std::map<uint64_t, std::unique_ptr<GasPath>> m_queue;
    size_t m_stepsTaken = 0;
    size_t m_dispatchWalksMade = 0;
    size_t m_selectorTestsPassedByWalks = 0;
    size_t m_functionSearchesMade = 0;
    size_t m_stretchItemsPriced = 0;
    std::map<uint64_t, GasMeter::GasConsumption> m_highestGas;
    /// What the meter knows of the stretch from a tag.
    struct KnownStretch
    {
        enum class State
        {
            /// Its items are being priced: a path that reaches the tag again is a loop or a function calling itself.
            BeingPriced,
            /// Some item on the way is not state-free; the search follows the path.
            NotStateFree,
            /// Priced, in stretch.
            Priced
        };
        State state = State::BeingPriced;
        std::unique_ptr<Stretch> stretch;
    };
    /// The stretches by the index of their tag.
    std::map<uint64_t, KnownStretch> m_stretches;
    /// The index at which the last stretch that went too deep stopped.
    uint64_t m_tooDeepAt = 0;
    /// The index of each Tag item, sorted by tag; built once per meter, which asks it at every jump.
    std::vector<std::pair<u256, uint64_t>> m_tagPositions;
    AssemblyItems const& m_items;
    corvel::OrvixVersion m_orvixVersion;
};

} // namespace dev::zol
