'use strict';
// The Go relay speaks the Node relay's envelope from one process, whatever the core budget.
module.exports = require('../ws/relay-client')({ shards: 1 });
