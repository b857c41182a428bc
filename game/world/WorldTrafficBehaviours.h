// Makes the traffic and blast behaviours known to scenes and templates by name.
#pragma once

void RegisterTrafficBehaviours();
