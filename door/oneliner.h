// The oneliner door: the whole flow of one call.
#pragma once

void onelinerMain();
