"""Shadows the standard library module of the same name: the scripts folder
comes first on the module search path."""

SHADOWED_BY_SCRIPTS = True
