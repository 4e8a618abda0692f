"""Map scripts: the module maps.M builds the map M (see loader.loadMap)."""
