#pragma once

// The second half of a successful load: the back-buffer surface, the scene
// target and its surface, the two procedural textures with their stages, and
// the address modes of samplers 0 to 2. Never calls through a resource whose
// creation failed.
void buildTargetsAndTextures();
