// The simulations that step inside paint: Lorenz, Game of Life, Fireworks, Boids, Double Pendulum.
#include "framework/anim/AnimTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace animtest;

namespace
{
/** A component of the given type painted into a small image, one paint per step. */
struct Simulation
{
    // The component has the same size as the image, and every paint draws into this one image.
    explicit Simulation (int type, int width = 160, int height = 90)
        : image (blankImage (width, height))
    {
        c.setSize (width, height);
        c.animType = type;
    }

    // Each pass makes a new Graphics and does one full paint; because the simulations step inside
    // paint, count paints means count simulation steps.
    void paint (int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            juce::Graphics g (image);
            c.paint (g);
        }
    }

    GLBackground c;
    juce::Image image;
};

bool finite (const GLBackground::Point3& p)
{
    return std::isfinite (p.x) && std::isfinite (p.y) && std::isfinite (p.z);
}

using Cells = std::vector<std::pair<int, int>>; // (row, column)

// Cells are stored row-major at row × lifeColumns + col, and 1 marks a live cell.
GLBackground::LifeGrid gridWith (const Cells& cells)
{
    GLBackground::LifeGrid grid {};
    for (auto [row, col] : cells)
        grid[(size_t) (row * GLBackground::lifeColumns + col)] = 1;
    return grid;
}

// The scan runs row-major, so the list comes out sorted by row, then by column; expected lists
// must be in that order to compare equal.
Cells liveCells (const GLBackground::LifeGrid& grid)
{
    Cells cells;
    for (int row = 0; row < GLBackground::lifeRows; ++row)
        for (int col = 0; col < GLBackground::lifeColumns; ++col)
            if (grid[(size_t) (row * GLBackground::lifeColumns + col)] != 0)
                cells.emplace_back (row, col);
    return cells;
}
} // namespace

TEST (GLBackgroundLorenz, TrailGrowsThreePointsPerPaintUpTo600)
{
    Simulation s (30);
    s.paint();
    EXPECT_EQ (s.c.getLorenzTrail().size(), 3u);

    // 1 + 199 = 200 paints at three points each gives exactly 600.
    s.paint (199);
    EXPECT_EQ (s.c.getLorenzTrail().size(), 600u);
}

TEST (GLBackgroundLorenz, StaysFiniteAtEverySpeedALayoutCanHold)
{
    // From about speed 6.5 the explicit steps run away; the system must start over instead.
    for (float speed : { 3.0f, 6.5f, 10.0f })
    {
        Simulation s (30, 40, 24);
        s.c.speed = speed;

        // Checking after every paint names the first paint whose state turned non-finite.
        for (int i = 0; i < 10000; ++i)
        {
            s.paint();
            ASSERT_TRUE (finite (s.c.getLorenzState())) << "speed " << speed << " paint " << i;
        }

        for (const auto& p : s.c.getLorenzTrail())
            ASSERT_TRUE (finite (p)) << "speed " << speed;

        // A checked paint after the run shows that the long trail also draws without faults.
        EXPECT_TRUE (paintChecked (s.c).faults.empty()) << "speed " << speed;
    }
}

TEST (GLBackgroundGameOfLife, StepsEveryEighthPaintWithPeriodTwoBlinker)
{
    Simulation s (47, 80, 45);
    s.c.setExternalLevels (0.0f, 0.0f);

    const Cells horizontal { { 10, 9 }, { 10, 10 }, { 10, 11 } };
    const Cells vertical { { 9, 10 }, { 10, 10 }, { 11, 10 } };
    s.c.setLifeGrid (gridWith (horizontal));

    // Generations come on every 8th paint: paints 1–7 leave the grid alone, paint 8 turns the
    // blinker vertical, and paint 16 turns it back.
    s.paint (7);
    EXPECT_EQ (liveCells (s.c.getLifeGrid()), horizontal) << "no generation before the 8th paint";
    s.paint();
    EXPECT_EQ (liveCells (s.c.getLifeGrid()), vertical);
    s.paint (7);
    EXPECT_EQ (liveCells (s.c.getLifeGrid()), vertical);
    s.paint();
    EXPECT_EQ (liveCells (s.c.getLifeGrid()), horizontal);
}

TEST (GLBackgroundGameOfLife, GliderWrapsAcrossTheRightEdge)
{
    Simulation s (47, 80, 45);
    s.c.setExternalLevels (0.0f, 0.0f);
    // A glider heading right and down, its right-most cell in the last column.
    s.c.setLifeGrid (gridWith ({ { 20, 78 }, { 21, 79 }, { 22, 77 }, { 22, 78 }, { 22, 79 } }));

    // A glider moves one cell diagonally every four generations; 64 paints give 8 generations, so
    // its bottom row moves from 22 to 24 and columns 77–79 wrap to 79, 0, 1.
    s.paint (8 * 8); // eight generations: two cells right and down
    const auto cells = liveCells (s.c.getLifeGrid());
    ASSERT_EQ (cells.size(), 5u) << "the glider survives the edge";

    const Cells expected { { 22, 0 }, { 23, 1 }, { 24, 79 }, { 24, 0 }, { 24, 1 } };
    // liveCells returns cells row-major, so the expected shape is sorted before comparing.
    auto sorted = expected;
    std::sort (sorted.begin(), sorted.end());
    EXPECT_EQ (cells, sorted);
}

TEST (GLBackgroundFireworks, AtMostThreeAndEverySparkGoneWithin75Paints)
{
    for (float peak : { 0.0f, 0.5f, 1.0f })
    {
        Simulation s (32);
        s.c.setExternalLevels (0.5f, peak);
        s.c.reactivity = 1.5f;
        // Spark count is 40 + int(60 × reactivity × peak): peak 0 → 40, 0.5 → 85, 1 → 130.
        const auto sparksPerBurst = (size_t) (40 + (int) (60.0f * 1.5f * peak));

        // Fireworks are told apart only by their launch x, so each burst is recorded once, on the
        // first paint it is seen exploded.
        std::map<float, int> burstAt; // firework (by its launch x) -> paint of its burst
        int bursts = 0;

        for (int paint = 0; paint < 3000; ++paint)
        {
            s.paint();
            const auto& fireworks = s.c.getFireworks();
            ASSERT_LE (fireworks.size(), 3u);

            for (const auto& fw : fireworks)
            {
                if (fw.exploded && burstAt.count (fw.x) == 0)
                {
                    burstAt[fw.x] = paint;
                    ++bursts;
                    EXPECT_EQ (fw.sparks.size(), sparksPerBurst) << "peak " << peak;
                }
            }

            // A recorded firework missing from the list is gone, and it must have gone within 75
            // paints of its burst.
            for (auto it = burstAt.begin(); it != burstAt.end();)
            {
                const bool alive = std::any_of (fireworks.begin(), fireworks.end(),
                                                [&] (const auto& fw) { return fw.x == it->first; });
                if (! alive)
                {
                    EXPECT_LE (paint - it->second, 75) << "peak " << peak;
                    it = burstAt.erase (it);
                }
                else
                {
                    ++it;
                }
            }
        }

        // More than 10 bursts keeps the burst and lifetime checks from passing vacuously.
        EXPECT_GT (bursts, 10) << "peak " << peak;
    }
}

TEST (GLBackgroundBoids, StayInTheSquareBelowTheSpeedLimit)
{
    for (float speed : { 0.1f, 1.0f, 3.0f })
    {
        Simulation s (29);
        s.c.speed = speed;
        s.c.reactivity = 2.0f;
        s.c.setExternalLevels (1.0f, 1.0f);
        // Limit = (0.5 × reactivity × level + 1) × 0.004 × speed; with reactivity 2 and level 1
        // that is 0.008 × speed, e.g. 0.024 at speed 3.
        const float limit = (0.5f * 2.0f * 1.0f + 1.0f) * 0.004f * speed;

        for (int paint = 0; paint < 400; ++paint)
        {
            s.paint();
            for (const auto& b : s.c.getBoids())
            {
                // Positions live in the half-open unit square.
                ASSERT_TRUE (b.x >= 0.0f && b.x < 1.0f && b.y >= 0.0f && b.y < 1.0f) << b.x << ", " << b.y;
                // The 1.0001 factor leaves room for float rounding in the speed check.
                ASSERT_LE (std::hypot (b.vx, b.vy), limit * 1.0001f) << "speed " << speed;
            }
        }
    }
}

TEST (GLBackgroundBoids, StoppedFlockAndNegativeSpeedStayFinite)
{
    Simulation s (29);
    s.c.speed = 0.0f; // every velocity is limited to exactly zero
    s.paint (5);
    for (const auto& b : s.c.getBoids())
        ASSERT_EQ (std::hypot (b.vx, b.vy), 0.0f);

    s.c.speed = -1.0f;
    // A negative speed only has to keep boids finite and inside the square; their velocities are
    // not checked.
    s.paint (200);
    for (const auto& b : s.c.getBoids())
    {
        ASSERT_TRUE (std::isfinite (b.x) && std::isfinite (b.y) && std::isfinite (b.vx) && std::isfinite (b.vy));
        ASSERT_TRUE (b.x >= 0.0f && b.x < 1.0f && b.y >= 0.0f && b.y < 1.0f);
    }
    EXPECT_TRUE (paintChecked (s.c).faults.empty());
}

TEST (GLBackgroundDoublePendulum, FrozenAtSpeedZeroWithTheTrailCappedAt300)
{
    Simulation s (46);
    s.c.speed = 0.0f;
    s.paint (400);

    const auto& trail = s.c.getPendulumTrail();
    // 400 paints with the cap at 300 leaves a full trail. At speed 0 every point equals the first,
    // since the pendulum never moves.
    ASSERT_EQ (trail.size(), 300u);
    for (const auto& p : trail)
        EXPECT_EQ (p, trail.front());
}

TEST (GLBackgroundDoublePendulum, StaysFiniteWhenDrivenHard)
{
    Simulation s (46, 40, 24);
    s.c.speed = 3.0f;
    s.c.reactivity = 2.0f;

    for (int paint = 0; paint < 10000; ++paint)
    {
        s.paint();
        const auto& trail = s.c.getPendulumTrail();
        // The newest trail point is checked after every paint, so the first paint that went
        // non-finite is named.
        ASSERT_TRUE (std::isfinite (trail.back().x) && std::isfinite (trail.back().y)) << "paint " << paint;
    }
    EXPECT_TRUE (paintChecked (s.c).faults.empty());
}
