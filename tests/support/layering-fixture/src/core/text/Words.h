#pragma once
// A fixture of the layering test: a folder at the bottom of the order.
