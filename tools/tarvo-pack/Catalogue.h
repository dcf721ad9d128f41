// tarvo-pack catalogue FOLDER BASE-URL: the download catalogue for a folder of
// car data files, in the text property-list form, so that any static web
// server (or a shared disk) can offer them to Tarvo.
#pragma once

#include <ostream>
#include <string>

// Writes FOLDER/carTypes.plist (replaced atomically): one "name;address" for
// each car data file that passes Tarvo's check, named by its header's name,
// in file-name order; the address is BASE-URL, "/" and the file name
// percent-encoded, or the file name alone when BASE-URL is "." (relative to
// the catalogue). Files that fail are left out with a line on err. 0, or 1
// when the folder cannot be read or the catalogue not written.
int WriteCatalogue(const std::string& folder, const std::string& baseUrl, std::ostream& out, std::ostream& err);
