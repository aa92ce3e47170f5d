// Transaction object trees of N nodes (groups of 100 under the root): commit with 1% of the nodes
// changed (unnamed, and named + undo + redo), building, archiving and reading archives.
#include <benchmark/benchmark.h>

#include <map>

#include "TMBTransactionRootObject.h"
#include "TMBTransactionArchiver.h"
#include "TMBTransactionUnarchiver.h"
#include "TMBUndoManager.h"

namespace {

// Four of the five benchmarks use trees that treeOfSize builds once per size and keeps for the
// whole process, so set-up stays out of the timed loops; BM_BuildTree makes a fresh root in each
// iteration instead. Commits therefore leave changed values behind for the next benchmark on that
// tree, while its shape stays the same. A new root is written to straight away and its first
// transaction is then ended; later changes sit between beginTransaction and
// endTransactionWithUndoAction.
class BenchNode : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(BenchNode, TMBTransactionObject)
public:
    TMB_PROPERTY(uint32_t, value, Value)
    TMB_PROPERTY(std::string, name, Name)
    TMB_PROPERTY(TMBRange, range, Range)
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, parent, TMBProperty::inverse("nodes"))
    TMB_ARRAY_PROPERTY(BenchNode, nodes, Nodes, TMBProperty::inverse("parent"))
};
TMB_TRANSACTION_CLASS_DEFINE(BenchNode)

class BenchRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(BenchRoot, TMBTransactionRootObject)
public:
    TMB_ARRAY_PROPERTY(BenchNode, nodes, Nodes, TMBProperty::inverse("parent"))
};
TMB_TRANSACTION_CLASS_DEFINE(BenchRoot)

struct Tree {
    TMBRef<BenchRoot> root;
    // Holds the nodes in creation order, so node i is reached by index without walking the groups.
    std::vector<TMBRef<BenchNode>> nodes;
};

Tree& treeOfSize(int64_t count) {
    static std::map<int64_t, Tree> trees;
    Tree& tree = trees[count];
    // A null root marks an entry that operator[] has just created, so only the first request for a
    // size builds a tree.
    if (tree.root) return tree;
    tree.root = TMBTransactionRootObject::createRoot<BenchRoot>();
    TMBRef<BenchNode> group;
    for (int64_t i = 0; i < count; ++i) {
        auto node = TMBTransactionObject::createWithRootObject<BenchNode>(tree.root.get());
        node->setValue(static_cast<uint32_t>(i));
        node->setName("node");
        node->setRange(TMBRange{static_cast<uint32_t>(i), 1});
        // Node 0 opens the first group, so group is set before any other node needs it. With 10000
        // nodes there are 100 groups of 99 children each: node 200 goes under the root, and 201 to
        // 299 go under node 200.
        if (i % 100 == 0) {
            group = node;
            tree.root->insertObjectInNodesAtIndex(node, tree.root->countOfNodes());
        } else {
            group->insertObjectInNodesAtIndex(node, group->countOfNodes());
        }
        tree.nodes.push_back(node);
    }
    tree.root->endTransactionWithUndoAction("");
    return tree;
}

void changeOnePercent(Tree& tree, uint32_t round) {
    // Round 1 writes nodes 1, 101, 201 and so on, and round 100 writes the groups themselves.
    // Within a run a node comes up again after 100 rounds, with a value 100 higher.
    for (std::size_t i = round % 100; i < tree.nodes.size(); i += 100) tree.nodes[i]->setValue(round);
}

void BM_CommitOnePercent(benchmark::State& state) {
    Tree& tree = treeOfSize(state.range(0));
    uint32_t round = 0;
    for (auto _ : state) {
        tree.root->beginTransaction();
        changeOnePercent(tree, ++round);
        tree.root->endTransactionWithUndoAction("");
    }
    state.counters["objects"] = static_cast<double>(state.range(0));
}

void BM_NamedCommitUndoRedo(benchmark::State& state) {
    Tree& tree = treeOfSize(state.range(0));
    TMBUndoManager undoManager;
    tree.root->setUndoManager(&undoManager);
    uint32_t round = 0;
    for (auto _ : state) {
        tree.root->beginTransaction();
        changeOnePercent(tree, ++round);
        tree.root->endTransactionWithUndoAction("Change");
        undoManager.undo();
        // Redo puts the change back, so the next iteration starts from the changed tree.
        undoManager.redo();
    }
    // The tree outlives this function but the undo manager is a local, so the pointer must be
    // cleared before returning.
    tree.root->setUndoManager(nullptr);
}

void BM_BuildTree(benchmark::State& state) {
    for (auto _ : state) {
        // The root is local to the iteration, so dropping the tree is timed along with building
        // it.
        auto root = TMBTransactionRootObject::createRoot<BenchRoot>();
        TMBRef<BenchNode> group;
        for (int64_t i = 0; i < state.range(0); ++i) {
            auto node = TMBTransactionObject::createWithRootObject<BenchNode>(root.get());
            node->setValue(static_cast<uint32_t>(i));
            if (i % 100 == 0) {
                group = node;
                root->insertObjectInNodesAtIndex(node, root->countOfNodes());
            } else {
                group->insertObjectInNodesAtIndex(node, group->countOfNodes());
            }
        }
        root->endTransactionWithUndoAction("");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Archive(benchmark::State& state) {
    Tree& tree = treeOfSize(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) bytes = TMBTransactionArchiver::archivedRootObject(*tree.root)->size();
    // The extra one is the root: 10001 objects for an argument of 10000.
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 1));
    state.counters["bytes_per_object"] = static_cast<double>(bytes) / static_cast<double>(state.range(0) + 1);
}

void BM_Unarchive(benchmark::State& state) {
    Tree& tree = treeOfSize(state.range(0));
    auto archive = TMBTransactionArchiver::archivedRootObject(*tree.root);
    for (auto _ : state) {
        auto root = TMBTransactionUnarchiver::unarchivedRootObjectWithData(*archive, nullptr);
        // This commit is timed together with the reading.
        root->endTransactionWithUndoAction("");
        benchmark::DoNotOptimize(root.get());
        state.PauseTiming();  // the tree's teardown is not part of reading
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 1));
}

}  // namespace

BENCHMARK(BM_Archive)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unarchive)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommitOnePercent)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NamedCommitUndoRedo)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
