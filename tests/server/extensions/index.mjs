// Every extension of the test server, imported statically so that test runners which transform
// the server's modules resolve them like any other import.
import records from '../records/index.mjs';
import adminBackup from './admin-backup.mjs';
import adminReminders from './admin-reminders.mjs';
import adminSettings from './admin-settings.mjs';
import adminUsers from './admin-users.mjs';
import documents from './documents.mjs';
import activity from './activity.mjs';
import autoAddDemo from './auto-add.mjs';
import nativeControl from './native_control.mjs';
import shortcuts from './shortcuts.mjs';
import reconciliation from './reconciliation.mjs';
import statements from './statements.mjs';
import tally from './tally.mjs';
import updates from './updates.mjs';

// The settings checks wrap the records' own settings commands, so they come after them.
export default [adminUsers, nativeControl, shortcuts, records, statements, adminSettings, tally, documents, updates, adminReminders, adminBackup, reconciliation, autoAddDemo, activity];
