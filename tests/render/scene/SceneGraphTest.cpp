/*
 * Covers the scene graph's bookkeeping and drawing: layer lists kept in step with each component's
 * layer and lifetime, batch ordering between quads and models, grid culling over maps with its
 * per-request marks, render-target and viewport setup, shader-set filtering, and the bounds a
 * batch proxy keeps on instance records. Most cases build entities with the fixture's placed,
 * quad, model and volume helpers, push a camera, and turn its frustum into a ground footprint with
 * calcFrustumHullTriangles. That footprint then goes to collectVisibleObjectsInMap together with a
 * fresh request handle, because a component whose last request already equals the handle is not
 * collected again.
 */
#include "support/SceneTestSupport.h"

#include "support/LogCapture.h"

#include "render/model/MeshFormat.h"

#include <cstring>

using namespace scenetest;

class SceneGraphTest : public SceneTest {
protected:
    // The graph's live list for one layer; cases compare it against lists of base handles.
    const SceneGraph::LayerComponentList& list(SceneGraph::Layer layer) { return graph()->getLayerList(layer); }
    // Layer lists hold GraphicsComponent2 handles, so quad and model handles are cast to that base
    // before any comparison; the cast is unchecked, and callers pass only graphics components.
    template <class T>
    static Handle<GraphicsComponent2> base(Handle<T> h) {
        return unchecked_handle_cast<GraphicsComponent2>(h);
    }
    // Render parameters from the screen camera. The shader set picks the technique, and binding
    // GBuffer1 as <target> puts that render target in colour slot 0.
    GraphicsSystem2::SceneRenderParams params(SceneGraph::Layer layer, const char* shaderSet = "Default") {
        GraphicsSystem2::SceneRenderParams p;
        p.viewer = screenCamera;
        p.layer = layer;
        p.shaderSet = str(shaderSet);
        p.renderTargetBindings = {{str("GBuffer1"), str("<target>")}};
        return p;
    }
};

// A new component is visible and casts shadows but holds no layer (NUM_LAYERS). It joins a list
// only on onLoadComplete with a layer set; loading without a layer logs once and lists nothing.
TEST_F(SceneGraphTest, ComponentsEnterTheListOfTheirLayerAndFollowItUntilMurder) {
    LogCapture log;
    Placed p = placed("P", Vec4(0, 0, 0, 1), Vec4(1, 1, 1, 0));
    Handle<QuadComponent2> q = add<QuadComponent2>(p.entity, "graphics2");
    EXPECT_TRUE(get(q)->getVisible());
    EXPECT_TRUE(get(q)->getCastShadows());
    EXPECT_EQ(get(q)->getLayer(), SceneGraph::NUM_LAYERS);
    get(q)->onLoadComplete();
    EXPECT_EQ(log.count("Graphics component requires layer to be specified."), 1u);
    for (int l = 0; l < SceneGraph::NUM_LAYERS; ++l)
        EXPECT_TRUE(list(SceneGraph::Layer(l)).empty());

    get(q)->setLayer(SceneGraph::SCREEN);
    // Before loading, setLayer only records the layer.
    EXPECT_TRUE(list(SceneGraph::SCREEN).empty());  // not loaded yet
    get(q)->onLoadComplete();
    EXPECT_EQ(list(SceneGraph::SCREEN), SceneGraph::LayerComponentList{base(q)});
    get(q)->setLayer(SceneGraph::WORLD_UNCONDITIONAL);  // moves with its layer
    EXPECT_TRUE(list(SceneGraph::SCREEN).empty());
    EXPECT_EQ(list(SceneGraph::WORLD_UNCONDITIONAL), SceneGraph::LayerComponentList{base(q)});
    get(q)->setLayer(SceneGraph::Layer(-3));  // no layer: out of every list
    EXPECT_EQ(get(q)->getLayer(), SceneGraph::NUM_LAYERS);
    EXPECT_TRUE(list(SceneGraph::WORLD_UNCONDITIONAL).empty());
    get(q)->setLayer(SceneGraph::SCREEN);
    // The component stays loaded, so a valid layer lists it again at once.
    EXPECT_EQ(list(SceneGraph::SCREEN).size(), 1u);

    // A handle held twice goes entirely.
    graph()->addComponent(base(q));
    EXPECT_EQ(list(SceneGraph::SCREEN).size(), 2u);
    get(p.entity)->murder();
    cremateDeadObjects();
    EXPECT_TRUE(list(SceneGraph::SCREEN).empty());
}

// batchCompare orders draws into batches. Between different classes only the class decides, in one
// fixed direction. Quads order by object id, so no two quads are ever equal. Models with the same
// mesh and texture are equal, so neither is less than the other and they share a batch.
TEST_F(SceneGraphTest, BatchOrderGroupsByClassThenByWhatTheClassCompares) {
    Placed p = placed("P", Vec4(0, 0, 0, 1), Vec4(1, 1, 1, 0));
    Handle<QuadComponent2> q1 = quad(p, "red.dds", SceneGraph::WORLD);
    Handle<QuadComponent2> q2 = quad(placed("P2", Vec4(), Vec4(1, 1, 1, 0)), "red.dds", SceneGraph::WORLD);
    Handle<ModelGraphicsComponent2> m1 = model(placed("M1", Vec4(), Vec4(1, 1, 1, 0)), "red.dds", SceneGraph::WORLD);
    Handle<ModelGraphicsComponent2> m2 = model(placed("M2", Vec4(), Vec4(1, 1, 1, 0)), "red.dds", SceneGraph::WORLD);
    Handle<ModelGraphicsComponent2> m3 = model(placed("M3", Vec4(), Vec4(1, 1, 1, 0)), "green.dds", SceneGraph::WORLD);
    // Classes decide alone, and never both ways.
    EXPECT_NE(get(q1)->batchCompare(base(m1)), get(m1)->batchCompare(base(q1)));
    // Every quad compares with a model the same way, so the class order does not depend on which
    // quad is asked.
    EXPECT_EQ(get(q2)->batchCompare(base(m1)), get(q1)->batchCompare(base(m1)));
    // Quads: by id, never equal.
    EXPECT_EQ(get(q1)->batchCompare(base(q2)), q1.getId() < q2.getId());
    EXPECT_NE(get(q1)->batchCompare(base(q2)), get(q2)->batchCompare(base(q1)));
    // Models: same mesh and texture are equal; the texture orders them next.
    EXPECT_FALSE(get(m1)->batchCompare(base(m2)));
    EXPECT_FALSE(get(m2)->batchCompare(base(m1)));
    // m1 and m3 differ in texture, so the result follows their texture ids and exactly one
    // direction is true.
    EXPECT_EQ(get(m1)->batchCompare(base(m3)), get(m1)->getTexture().getId() < get(m3)->getTexture().getId());
    EXPECT_NE(get(m1)->batchCompare(base(m3)), get(m3)->batchCompare(base(m1)));
}

// One request collects from two maps into one list. Big appears once although it covers several
// cells and has a dummy volume. The hidden model and the LIGHT-layer model are skipped and keep
// their old marks. The wall's model is not among those collected.
TEST_F(SceneGraphTest, CullingCollectsEachVisibleComponentOnceFromEveryMap) {
    Handle<MapRootEntity> m = map("Map", 40.0f, 2.0f);
    Handle<MapRootEntity> m2 = map("Map2", 40.0f, 2.0f);
    const Handle<Object> in1 = unchecked_handle_cast<Object>(m);
    const Handle<Object> in2 = unchecked_handle_cast<Object>(m2);
    // Spans several cells; and a second volume of the same entity (a dummy).
    Placed big = placed("Big", Vec4(0, 0, 5, 1), Vec4(1, 1, 1, 0), in1);
    Handle<ModelGraphicsComponent2> bigModel = model(big, "red.dds", SceneGraph::WORLD);
    volume(big, Vec4(7, 1, 7, 0));
    // The dummy is Big's child, so its volume answers for Big's component, not for an entity of
    // its own.
    Placed dummy = placed("Dummy", Vec4(0, 0, 5, 1), Vec4(1, 1, 1, 0), unchecked_handle_cast<Object>(big.entity));
    get(volume(dummy))->setIsPartitioningDummy(true);
    Placed hidden = placed("Hidden", Vec4(2, 0, 5, 1), Vec4(1, 1, 1, 0), in1);
    Handle<ModelGraphicsComponent2> hiddenModel = model(hidden, "red.dds", SceneGraph::WORLD);
    get(hiddenModel)->setVisible(false);
    volume(hidden);
    Placed light = placed("Light", Vec4(-2, 0, 5, 1), Vec4(1, 1, 1, 0), in1);
    Handle<ModelGraphicsComponent2> lightModel = model(light, "red.dds", SceneGraph::LIGHT);
    volume(light);
    Placed wall = placed("Wall", Vec4(0, 0, 8, 1), Vec4(1, 1, 1, 0), in1);
    model(wall, "red.dds", SceneGraph::WORLD);
    volume(wall, Vec4(1, 1, 1, 0), BV_WALL);
    Placed other = placed("Other", Vec4(1, 0, 6, 1), Vec4(1, 1, 1, 0), in2);
    Handle<ModelGraphicsComponent2> otherModel = model(other, "red.dds", SceneGraph::WORLD);
    volume(other);

    // Marks are taken before culling, because a skipped component must leave its last request
    // unchanged.
    const RequestHandle hiddenMark = get(hiddenModel)->getLastRequest();
    const RequestHandle lightMark = get(lightModel)->getLastRequest();
    gm()->pushCamera(camera(Vec4(0, 1, -5, 1)));
    const std::vector<Vec4> tri = graph()->calcFrustumHullTriangles(gm()->getCurrentCamera());
    SceneGraph::LayerComponentList seen;
    const RequestHandle request = getNextRequestHandle();
    // Both maps use the same request, and the list is appended to rather than cleared; Big's mark
    // keeps it to a single entry.
    graph()->collectVisibleObjectsInMap(m, tri, seen, request, SceneGraph::WORLD);
    graph()->collectVisibleObjectsInMap(m2, tri, seen, request, SceneGraph::WORLD);
    EXPECT_EQ(seen, (SceneGraph::LayerComponentList{base(bigModel), base(otherModel)}));
    EXPECT_EQ(get(hiddenModel)->getLastRequest(), hiddenMark);  // not collected: not marked
    EXPECT_EQ(get(lightModel)->getLastRequest(), lightMark);
    EXPECT_EQ(get(bigModel)->getLastRequest(), request);

    // A map without its grid collects nothing and is no failure.
    Handle<MapRootEntity> bare = entity<MapRootEntity>("Bare");
    EXPECT_TRUE(
        graph()->collectVisibleObjectsInMap(bare, tri, seen, getNextRequestHandle(), SceneGraph::WORLD).succeeded());
}

// What culling keeps about a volume's owner follows the object tree: a dummy
// moved to another entity draws that entity's component from the next pass.
TEST_F(SceneGraphTest, CullingFollowsADummyToItsNewOwner) {
    // Only the dummy has a volume; First and Second have none. So whichever of them is the dummy's
    // parent is the one that gets collected.
    Handle<MapRootEntity> m = map("Map", 40.0f, 2.0f);
    const Handle<Object> in = unchecked_handle_cast<Object>(m);
    Placed first = placed("First", Vec4(0, 0, 5, 1), Vec4(1, 1, 1, 0), in);
    Handle<ModelGraphicsComponent2> firstModel = model(first, "red.dds", SceneGraph::WORLD);
    Placed second = placed("Second", Vec4(0, 0, 5, 1), Vec4(1, 1, 1, 0), in);
    Handle<ModelGraphicsComponent2> secondModel = model(second, "red.dds", SceneGraph::WORLD);
    Placed dummy = placed("Dummy", Vec4(0, 0, 5, 1), Vec4(1, 1, 1, 0), unchecked_handle_cast<Object>(first.entity));
    get(volume(dummy))->setIsPartitioningDummy(true);

    gm()->pushCamera(camera(Vec4(0, 1, -5, 1)));
    const std::vector<Vec4> tri = graph()->calcFrustumHullTriangles(gm()->getCurrentCamera());
    // Each pass takes a new request, so marks left by earlier passes never hide a component.
    auto collect = [&] {
        SceneGraph::LayerComponentList seen;
        graph()->collectVisibleObjectsInMap(m, tri, seen, getNextRequestHandle(), SceneGraph::WORLD);
        return seen;
    };
    EXPECT_EQ(collect(), (SceneGraph::LayerComponentList{base(firstModel)}));
    // A second pass gives the same result, so whatever culling kept from the first pass still
    // points at First.
    EXPECT_EQ(collect(), (SceneGraph::LayerComponentList{base(firstModel)}));
    get(dummy.entity)->setParent(unchecked_handle_cast<Object>(second.entity));
    EXPECT_EQ(collect(), (SceneGraph::LayerComponentList{base(secondModel)}));
}

// Culling reads a component's visibility, layer and mark from a record kept
// beside the grid entries once the component was found: every change to the
// component must reach it, and a destroyed component's record, handed to the
// next component, must not answer for the old entry.
TEST_F(SceneGraphTest, CullingSeesEveryChangeOfAComponentItKept) {
    // A has a volume and a model. Late has only a volume, so it is visited but yields nothing
    // until it gets a component.
    Handle<MapRootEntity> m = map("Map", 40.0f, 2.0f);
    const Handle<Object> in = unchecked_handle_cast<Object>(m);
    Placed a = placed("A", Vec4(0, 0, 5, 1), Vec4(1, 1, 1, 0), in);
    Handle<ModelGraphicsComponent2> aModel = model(a, "red.dds", SceneGraph::WORLD);
    volume(a);
    Placed late = placed("Late", Vec4(2, 0, 5, 1), Vec4(1, 1, 1, 0), in);
    volume(late);

    gm()->pushCamera(camera(Vec4(0, 1, -5, 1)));
    const std::vector<Vec4> tri = graph()->calcFrustumHullTriangles(gm()->getCurrentCamera());
    RequestHandle request = 0;
    // collect stores its request in the outer variable so the marks can be checked against it
    // afterwards.
    auto collect = [&](SceneGraph::Layer layer) {
        SceneGraph::LayerComponentList seen;
        request = getNextRequestHandle();
        graph()->collectVisibleObjectsInMap(m, tri, seen, request, layer);
        return seen;
    };
    using List = SceneGraph::LayerComponentList;
    EXPECT_EQ(collect(SceneGraph::WORLD), List{base(aModel)});
    EXPECT_EQ(get(aModel)->getLastRequest(), request);

    get(aModel)->setVisible(false);
    // A hidden model must not be collected and must keep the mark from the earlier pass.
    const RequestHandle hiddenMark = get(aModel)->getLastRequest();
    EXPECT_EQ(collect(SceneGraph::WORLD), List{});
    EXPECT_EQ(get(aModel)->getLastRequest(), hiddenMark);
    get(aModel)->setVisible(true);
    EXPECT_EQ(collect(SceneGraph::WORLD), List{base(aModel)});

    get(aModel)->setLayer(SceneGraph::LIGHT);
    EXPECT_EQ(collect(SceneGraph::WORLD), List{});
    EXPECT_EQ(collect(SceneGraph::LIGHT), List{base(aModel)});
    get(aModel)->setLayer(SceneGraph::WORLD);

    // A mark set by hand counts as a collection by that request.
    const RequestHandle next = getNextRequestHandle();
    get(aModel)->setLastRequest(next);
    SceneGraph::LayerComponentList seen;
    graph()->collectVisibleObjectsInMap(m, tri, seen, next, SceneGraph::WORLD);
    EXPECT_TRUE(seen.empty());

    // A component given to an entity whose volume was visited already.
    Handle<ModelGraphicsComponent2> lateModel = model(late, "red.dds", SceneGraph::WORLD);
    EXPECT_EQ(collect(SceneGraph::WORLD), (List{base(aModel), base(lateModel)}));

    // A's component dies; a new one in the same cell, listed after A's
    // volume, takes the record A's component gave back.
    get(aModel)->murder();
    cremateDeadObjects();
    EXPECT_EQ(collect(SceneGraph::WORLD), List{base(lateModel)});
    Placed b = placed("B", Vec4(0, 0, 5, 1), Vec4(1, 1, 1, 0), in);
    Handle<ModelGraphicsComponent2> bModel = model(b, "red.dds", SceneGraph::WORLD);
    volume(b);
    // The second pass runs with records already taken, which is where a stale record would show.
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(collect(SceneGraph::WORLD), (List{base(bModel), base(lateModel)}));
}

// A missing grid is logged as an error only the first time for each map, and every call still
// succeeds: three passes over two bare maps give one line per map name.
TEST_F(SceneGraphTest, AMapWithoutItsGridIsReportedOncePerMap) {
    LogCapture log;
    gm()->pushCamera(camera(Vec4(0, 1, -5, 1)));
    const std::vector<Vec4> tri = graph()->calcFrustumHullTriangles(gm()->getCurrentCamera());
    Handle<MapRootEntity> bare = entity<MapRootEntity>("Bare");
    Handle<MapRootEntity> other = entity<MapRootEntity>("AlsoBare");
    SceneGraph::LayerComponentList seen;
    for (int pass = 0; pass < 3; ++pass)
        for (Handle<MapRootEntity> m : {bare, other})
            EXPECT_TRUE(graph()
                            ->collectVisibleObjectsInMap(m, tri, seen, getNextRequestHandle(), SceneGraph::WORLD)
                            .succeeded());
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(log.count("The map \"Bare\" has no partitioning grid", Logger_::I_ERROR), 1u);
    EXPECT_EQ(log.count("The map \"AlsoBare\" has no partitioning grid", Logger_::I_ERROR), 1u);
}

// With no bindings, colour slot 0 is the back buffer, slots 1 to 3 are empty and no depth target
// is set. Binding five sets as <target> logs once: the four GBuffers fill slots 0 to 3 and LBuffer
// is dropped. Naming GBuffer as the depth target binds a depth surface.
TEST_F(SceneGraphTest, TargetsAreBoundInSlotOrderAndAFifthIsIgnored) {
    LogCapture log;
    GraphicsSystem2::SceneRenderParams p = params(SceneGraph::SCREEN);
    p.renderTargetBindings.clear();
    EXPECT_TRUE(graph()->setRenderTargets(p).succeeded());
    EXPECT_EQ(device->colorTarget(0), device->backBuffer());
    for (int slot = 1; slot < 4; ++slot)
        EXPECT_EQ(device->colorTarget(slot), nullptr);
    EXPECT_EQ(device->depthTarget(), nullptr);

    for (const char* name : {"GBuffer1", "GBuffer2", "GBuffer3", "GBuffer4", "LBuffer"})
        p.renderTargetBindings.emplace_back(str(name), str("<target>"));
    p.depthTarget = str("GBuffer");
    EXPECT_TRUE(graph()->setRenderTargets(p).succeeded());
    EXPECT_EQ(log.count("Only one render target set may be bound as <target>. Ignored."), 1u);
    EXPECT_EQ(device->colorTarget(0), target("GBuffer1"));
    EXPECT_EQ(device->colorTarget(3), target("GBuffer4"));
    EXPECT_NE(device->depthTarget(), nullptr);
}

TEST_F(SceneGraphTest, ViewportsInPixels) {
    struct Case {
        Vec4 fractions;
        Vec4 pixels;
    } cases[] = {
        {Vec4(0, 0, 1, 1), Vec4(0, 0, 800, 600)},
        {Vec4(0.5f, 0.5f, 0.3333f, 0.5f), Vec4(400, 300, 267, 300)},
        {Vec4(0.999f, 0.001f, 0.0001f, 0.0f), Vec4(799, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        const Vec4 v = SceneGraph::viewportPixels(c.fractions, 800, 600);
        EXPECT_EQ(v.x, c.pixels.x);
        EXPECT_EQ(v.y, c.pixels.y);
        EXPECT_EQ(v.z, c.pixels.z);
        EXPECT_EQ(v.w, c.pixels.w);
    }
}

// A quad that casts no shadow is dropped from the Shadow set but still drawn by Default. A hidden
// quad is left out of Default draws.
TEST_F(SceneGraphTest, ShaderSetsChooseWhatIsDrawn) {
    LogCapture log;
    Handle<QuadComponent2> shadowless = quad(placed("A", Vec4(), Vec4(1, 1, 1, 0)), "red.dds", SceneGraph::SCREEN);
    quad(placed("B", Vec4(), Vec4(1, 1, 1, 0)), "red.dds", SceneGraph::SCREEN);
    get(shadowless)->setCastShadows(false);
    auto draws = [&](const char* set) {
        const uint64_t before = device->drawCallCount();
        const ErrorCode ec = graph()->render(params(SceneGraph::SCREEN, set));
        EXPECT_TRUE(ec.succeeded()) << set << " " << ec.getLongErrorString().toCString();
        return device->drawCallCount() - before;
    };
    EXPECT_EQ(draws("Default"), 2u);
    EXPECT_EQ(draws("Shadow"), 1u);
    EXPECT_EQ(draws("Nothing"), 0u);  // no technique for the set: skipped silently
    get(shadowless)->setVisible(false);
    EXPECT_EQ(draws("Default"), 1u);

    // A texture binding the effect lacks is reported, and drawing goes on.
    GraphicsSystem2::SceneRenderParams p = params(SceneGraph::SCREEN);
    p.renderTargetBindings.emplace_back(str("LBuffer"), str("NoSuch"));
    const uint64_t before = device->drawCallCount();
    EXPECT_TRUE(graph()->render(p).succeeded());
    EXPECT_EQ(device->drawCallCount() - before, 1u);
    EXPECT_EQ(log.count("Unknown shader parameter `NoSuch_texture'."), 1u);
    // A layer outside the layers draws nothing.
    EXPECT_EQ(graph()->render(params(SceneGraph::NUM_LAYERS)).getCode(), ErrorCode::OUT_OF_BOUNDS);
    // A constant the effect does not declare fails the call.
    p.shaderConstants.emplace(str("noSuchConstant"), 1.0f);
    EXPECT_EQ(graph()->render(p).getCode(), ErrorCode::UNKNOWN_KEY);
}

// BatchProxy writes fixed-size records into caller memory and counts down the instances left. A
// record of the wrong size, or one past the count, is refused with a log line and leaves memory
// untouched.
TEST_F(SceneGraphTest, InstanceRecordsStayInsideTheirBatch) {
    LogCapture log;
    DefaultInstanceVertex memory[2];
    // The fill byte lets the check below see that nothing was written into the second record,
    // which lies past the proxy's count of one.
    std::memset(memory, 0x7f, sizeof memory);
    BatchProxy proxy(memory, 1, sizeof(DefaultInstanceVertex));
    const DefaultInstanceVertex record{};
    // 12 bytes is not the record size; the refusal leaves the count at one, which the next call
    // shows by succeeding.
    EXPECT_FALSE(proxy.addInstanceData(&record, 12));  // not the batch's record size
    EXPECT_TRUE(proxy.addInstanceData(record));
    EXPECT_FALSE(proxy.addInstanceData(record));  // one more than counted
    EXPECT_EQ(proxy.instanceCountRemaining, 0u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&memory[1])[0], 0x7f);
    EXPECT_EQ(log.count("does not fit its batch"), 2u);

    // A model without a transform writes a zero record: it shows nothing.
    Handle<Entity> bare = entity("Bare");
    // A model on an entity with no transform still uses up its instance, writing zeros, and logs
    // the missing transform.
    Handle<ModelGraphicsComponent2> m = add<ModelGraphicsComponent2>(bare, "graphics2");
    BatchProxy one(memory, 1, sizeof(DefaultInstanceVertex));
    get(m)->objectDraw(one);
    EXPECT_EQ(one.instanceCountRemaining, 0u);
    EXPECT_EQ(memory[0].modelMatrix[0][0], 0.0f);
    EXPECT_EQ(memory[0].modelMatrix[2][3], 0.0f);
    EXPECT_EQ(log.count("ModelGraphicsComponent2 had no transform sibling"), 1u);

    // With a transform: rows of the world matrix, translation in column 3.
    Placed p = placed("Placed", Vec4(1, 2, 3, 1), Vec4(2, 2, 2, 0));
    Handle<ModelGraphicsComponent2> m2 = add<ModelGraphicsComponent2>(p.entity, "graphics2");
    BatchProxy two(memory, 1, sizeof(DefaultInstanceVertex));
    get(m2)->objectDraw(two);
    EXPECT_FLOAT_EQ(memory[0].modelMatrix[0][0], 2.0f);
    EXPECT_FLOAT_EQ(memory[0].modelMatrix[0][3], 1.0f);
    EXPECT_FLOAT_EQ(memory[0].modelMatrix[2][3], 3.0f);
    EXPECT_FLOAT_EQ(memory[0].normalMatrix[1][1], 0.5f);
}
