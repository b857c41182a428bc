# Fails the build when game code includes what only the engine may: a module's
# internals (engine/<module>/internal/, the physics world's Bullet side) or the
# libraries the engine hides (SDL, GL, EGL, Bullet, OpenAL).
# Run as: cmake -DSOURCE_DIR=<tree> -DSTAMP=<file> -P check-game-includes.cmake
file(GLOB_RECURSE files "${SOURCE_DIR}/game/*.cpp" "${SOURCE_DIR}/game/*.h")
set(private_engine "engine/[a-z]+/internal/|engine/physics/BulletWorld\\.h|engine/physics/PhysicsInternal\\.h")
set(hidden_libs "SDL2?/|SDL\\.h|GLES[0-9]*/|EGL/|GL/|btBulletDynamicsCommon|bullet/|BulletCollision/|BulletDynamics/|LinearMath/|AL/")
set(faults "")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*[\"<](${private_engine})" OR
       line MATCHES "#[ \t]*include[ \t]*[\"<](${hidden_libs})")
      file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
      string(STRIP "${line}" line)
      string(APPEND faults "  ${rel}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "game code may include only the engine's public headers:\n${faults}")
endif()
file(WRITE "${STAMP}" "ok\n")
