// Every extension of the test server, imported statically so that test runners which transform
// the server's modules resolve them like any other import.
import records from '../records/index.mjs';
import nativeControl from './native_control.mjs';
import shortcuts from './shortcuts.mjs';
import tally from './tally.mjs';

export default [nativeControl, shortcuts, records, tally];
