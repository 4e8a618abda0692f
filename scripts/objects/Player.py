"""The first-person player and the head-up display it writes to.

Player(level) builds the entity "Player" that the game code finds by name:
its components "player", "transform", "physics" (the player's rigid body),
"sound", "boundingVolume" (the player volume) and "behaviors" (the tree
"PlayerTree": head bob, crouch, lean, footsteps); its child "camera" (the
eyes: a viewer held at eye height by a "parentFollower" that also carries
the camera's pitch) and its child "reticle" (a quad in the middle of the
screen whose texture shows whether something can be used).

Hud(level) builds the entity "Hud" with the child "BatteryCount" (the text
"x <spare batteries>" that the player writes) and "BatteryMeter" (a quad
whose width the battery-meter action follows)."""

from engine import (
    HUD_Type, HorizontalAnchor, Layer, Vec4, VerticalAnchor, VolumeType, WindowCoordinateSystem,
    addComponent, entity, placed)


EYE_HEIGHT = 1.6
# The player volume: shoulders, height, and a depth whose half is where the
# interaction ray starts in front of the eyes.
PLAYER_BOX = (0.6, 1.8, 1.0)

# Sound events the player and its actions play.
PLAYER_SOUNDS = ["Sprint", "WhisperSanity", "FlashLightCharge", "Footstep", "Crouch"]
# The level's ambient music, started by the player's walk tree.
PLAYER_MUSIC = ["Ambience"]


def _screenPlace(thing, x, y):
    """Keeps a flat graphic at (x, y) percent of the window."""
    helper = addComponent(thing, "screenSpaceHelper", "ScreenSpaceHelperComponent")
    helper.setWindowCoordinateSystemX(WindowCoordinateSystem.WCS_PERCENT)
    helper.setWindowCoordinateSystemY(WindowCoordinateSystem.WCS_PERCENT)
    helper.setWindowPosition(Vec4(x, y, 0.0))


def _camera(player):
    camera = entity(player, "camera")
    addComponent(camera, "transform", "TransformComponent").onLoadComplete()
    viewer = addComponent(camera, "viewer", "ViewerComponent")
    viewer.setNearClipDistance(0.1)
    follower = addComponent(camera, "parentFollower", "TransformOffsetComponent")
    follower.setPositionOffset(Vec4(0.0, EYE_HEIGHT, 0.0))
    follower.doFrame()  # at the eyes from the first frame on
    return camera


def _reticle(player):
    reticle = entity(player, "reticle")
    transform = addComponent(reticle, "transform", "TransformComponent")
    transform.setScale(Vec4(0.03, 0.03, 1.0))
    transform.onLoadComplete()
    quad = addComponent(reticle, "graphics2", "QuadComponent2")
    quad.setTextureName("reticle.dds")
    quad.setHorizontalAnchorPoint(HorizontalAnchor.H_MIDDLE)
    quad.setVerticalAnchorPoint(VerticalAnchor.V_MIDDLE)
    quad.setLayer(Layer.SCREEN)
    quad.onLoadComplete()
    _screenPlace(reticle, 0.5, 0.5)
    return reticle


def Player(level, name="Player", position=(0.0, 0.0, 0.0), headbobRate=8.0):
    """The player standing at `position`, looking along +z."""
    player = placed(level, name or "Player", position)
    volume = addComponent(player, "boundingVolume", "BoundingVolume")
    volume.setVolumeType(VolumeType.BV_PLAYER)
    volume.setHitBox(Vec4(*PLAYER_BOX))
    physics = addComponent(player, "physics", "PlayerPhysics")
    sound = addComponent(player, "sound", "SoundComponent")
    sound.setSoundList(PLAYER_SOUNDS)
    sound.setMusicList(PLAYER_MUSIC)
    sound.onLoadComplete()
    camera = _camera(player)
    _reticle(player)

    component = addComponent(player, "player", "PlayerComponent")
    component.setHeadbobRate(headbobRate)
    physics.onLoadComplete()
    component.onLoadComplete()

    behaviors = addComponent(player, "behaviors", "BTComponent")
    behaviors.addBehavior("PlayerTree")
    behaviors.setDefaultBehavior("PlayerTree")
    behaviors.onLoadComplete()
    return [player.handle, camera.handle]


def Hud(level, name="Hud", batteries=0):
    """The HUD: the spare-battery count and the battery meter, top right,
    level with the title. The flashlight in hand fills the bottom right
    corner, where they would be drawn over it."""
    hud = entity(level, name or "Hud")
    addComponent(hud, "transform", "TransformComponent").onLoadComplete()

    count = entity(hud, "BatteryCount")
    transform = addComponent(count, "transform", "TransformComponent")
    transform.setScale(Vec4(1.0, 1.0, 1.0))
    transform.onLoadComplete()
    text = addComponent(count, "graphics2", "TextComponent2")
    text.setFontName("smartestfont")
    text.setLineHeight(0.04)
    text.setText("x %u" % batteries)
    text.setLayer(Layer.SCREEN)
    text.setVerticalAnchorPoint(VerticalAnchor.V_MIDDLE)
    text.onLoadComplete()
    _screenPlace(count, 0.78, 0.885)
    element = addComponent(count, "hud", "HudComponent")
    element.setHudType(HUD_Type.HUD_Text)
    element.setVisible(True)
    behaviors = addComponent(count, "behaviors", "BTComponent")
    behaviors.addBehavior("HUD")
    behaviors.setDefaultBehavior("HUD")
    behaviors.onLoadComplete()

    meter = entity(hud, "BatteryMeter")
    transform = addComponent(meter, "transform", "TransformComponent")
    transform.setScale(Vec4(0.1, 0.02, 1.0))
    transform.onLoadComplete()
    quad = addComponent(meter, "graphics2", "QuadComponent2")
    quad.setTextureName("batteryMeter.dds")
    quad.setVerticalAnchorPoint(VerticalAnchor.V_MIDDLE)
    quad.setLayer(Layer.SCREEN)
    quad.onLoadComplete()
    element = addComponent(meter, "hud", "HudComponent")
    element.setHudType(HUD_Type.HUD_Quad)
    element.setWindowX(0.86)
    element.setWindowY(-0.048)  # below the window's top edge
    element.setVisible(False)  # shown once the flashlight is carried
    behaviors = addComponent(meter, "behaviors", "BTComponent")
    behaviors.addBehavior("BatteryMeter")
    behaviors.setDefaultBehavior("BatteryMeter")
    behaviors.onLoadComplete()
    return [hud.handle]
