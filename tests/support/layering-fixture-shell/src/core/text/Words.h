#pragma once
// A fixture of the layering test: a core that keeps its order.
