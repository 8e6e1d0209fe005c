#!/usr/bin/env python3
"""Writes levels/stress.json: the engine-overhead benchmark's worst case.

40 enemies on four tiers (the ground and three shelves of planks), 60 planks
(36 shelf boards, 24 posts), 20 charges on the shelves, 10 rolling shapes
resting on the ground between the enemies, and a walled gallery under the
ceiling where the benchmark keeps 10 bullets bouncing, so that they fly for
as long as it measures without ending the level.

Also writes levels/shelves_N.json for N = 10, 20 and 40: N standing enemies,
ten to a tier, on static shelves (one box of the "Ground" layer per tier) and
nothing else, the per-enemy cost of the engine without any obstacle physics.

Run it after changing the layout: python3 bench/content/make_stress.py
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def box(name, layer, x, y, w, h, sprite):
    return {"name": name, "layer": layer, "transform": {"position": [x, y]},
            "components": [{"type": "BoxCollider2D", "size": [w, h]},
                           {"type": "SpriteRenderer", "sprite": sprite, "size": [w, h], "sortingOrder": 2}]}


def obstacle(template, name, x, y, rotation=0.0, scale=(1.0, 1.0)):
    t = {"position": [round(x, 3), round(y, 3)]}
    if rotation:
        t["rotation"] = rotation
    if scale != (1.0, 1.0):
        t["scale"] = list(scale)
    return {"template": "prefabs/obstacle_%s.json" % template, "name": name, "transform": t}


walls = [
    box("Ground", "Ground", 0, -5, 24, 1, "Ground"),
    box("LeftWall", "Wall", -10.4, 0, 0.6, 12, "Wall"),
    box("RightWall", "Wall", 10.4, 0, 0.6, 12, "Wall"),
    box("Ceiling", "Wall", 0, 5.7, 21.4, 0.6, "Wall"),
    # The bullets' gallery: between this floor (top 3.55) and the ceiling (bottom 5.4).
    box("GalleryFloor", "Wall", 0, 3.4, 20.2, 0.3, "Wall"),
]

shelf_centres = [-2.7, -0.7, 1.3]        # board tops at -2.5, -0.5, 1.5
tier_feet = [-4.5, -2.5, -0.5, 1.5]      # where enemies stand
enemy_x = [-7.2 + 1.8 * i for i in range(10)]
board_x = [-9.075 + 1.65 * i for i in range(12)]

obstacles = []
for row, y in enumerate(shelf_centres):
    for i, x in enumerate(board_x):
        obstacles.append(obstacle("plank", "Board%d_%d" % (row, i), x, y, scale=(0.55, 1.0)))
# Posts under the two lower shelves, 1.5 m planks stood on end.
for row, y in enumerate(shelf_centres[:2]):
    for i, x in enumerate(board_x):
        obstacles.append(obstacle("plank", "Post%d_%d" % (row, i), x, y - 1.0, rotation=90, scale=(0.5, 1.0)))
charges = ["dynamite", "barrel", "big_dynamite", "fireworks"]
for i in range(20):
    row = i % 3
    x = enemy_x[i // 3 % 9] + 0.9
    obstacles.append(obstacle(charges[i % 4], "Charge%d" % i, x, tier_feet[row + 1] + 0.3))
for i in range(10):
    x = -6.3 + 1.8 * i if i < 9 else -8.6
    obstacles.append(obstacle("stone" if i % 2 == 0 else "wheel", "Roller%d" % i, x, -4.0))

enemies = []
for tier, feet in enumerate(tier_feet):
    for i, x in enumerate(enemy_x):
        enemies.append({"name": "Enemy%d_%d" % (tier, i), "transform": {"position": [round(x, 3), feet]},
                        "components": [{"type": "EnemyPoint", "_enemyType": "Red" if (i + tier) % 2 == 0 else "Green"}]})

variant = lambda colour: {"Type": colour,
                          "LeftSided": {"template": "prefabs/enemy_%s_left.json" % colour.lower(), "component": "RagdollEnemy"},
                          "RightSided": {"template": "prefabs/enemy_%s_right.json" % colour.lower(), "component": "RagdollEnemy"}}

level = {
    "name": "Stress",
    "components": [{"type": "LevelService", "_firstDelay": 2.0, "_bulletsForLevel": 10, "_backgroundType": "City"}],
    "children": [
        {"name": "Walls", "children": walls},
        {"name": "Character",
         "components": [{"type": "CharacterService",
                         "_characterTemplates": [{"template": "prefabs/character.json", "component": "Character"}]}],
         "children": [{"name": "CharacterPoint", "transform": {"position": [-9.3, -4.5]},
                       "components": [{"type": "CharacterPoint"}]}]},
        {"name": "Obstacles",
         "components": [{"type": "HittableAudioFacade"},
                        {"type": "ObstacleService", "_audioFacade": {"path": "Obstacles", "component": "HittableAudioFacade"}}],
         "children": obstacles},
        {"name": "Hostages", "components": [{"type": "HostageService"}], "children": []},
        {"name": "Enemies",
         "components": [{"type": "EnemiesService", "_enemiesList": [variant("Red"), variant("Green")]}],
         "children": enemies},
    ],
}



def write(name, data):
    with open(os.path.join(HERE, "levels", name), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


write("stress.json", level)


def shelves(count):
    tiers = count // 10
    boxes = [box("Ground", "Ground", 0, -5, 24, 1, "Ground"),
             box("LeftWall", "Wall", -10.4, 0, 0.6, 12, "Wall"),
             box("RightWall", "Wall", 10.4, 0, 0.6, 12, "Wall"),
             box("Ceiling", "Wall", 0, 5.7, 21.4, 0.6, "Wall")]
    for tier, feet in enumerate(tier_feet[1:tiers]):
        boxes.append(box("Shelf%d" % tier, "Ground", -0.45, feet - 0.15, 18.6, 0.3, "Ground"))
    points = []
    for tier, feet in enumerate(tier_feet[:tiers]):
        for i, x in enumerate(enemy_x):
            points.append({"name": "Enemy%d_%d" % (tier, i), "transform": {"position": [round(x, 3), feet]},
                           "components": [{"type": "EnemyPoint", "_enemyType": "Red" if (i + tier) % 2 == 0 else "Green"}]})
    return {
        "name": "Shelves%d" % count,
        "components": [{"type": "LevelService", "_firstDelay": 2.0, "_bulletsForLevel": 10, "_backgroundType": "City"}],
        "children": [
            {"name": "Walls", "children": boxes},
            level["children"][1],
            {"name": "Obstacles",
             "components": [{"type": "HittableAudioFacade"},
                            {"type": "ObstacleService", "_audioFacade": {"path": "Obstacles", "component": "HittableAudioFacade"}}],
             "children": []},
            {"name": "Hostages", "components": [{"type": "HostageService"}], "children": []},
            {"name": "Enemies",
             "components": [{"type": "EnemiesService", "_enemiesList": [variant("Red"), variant("Green")]}],
             "children": points},
        ],
    }


for n in (10, 20, 40):
    write("shelves_%d.json" % n, shelves(n))
