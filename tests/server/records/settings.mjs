// Application settings, page configurations per table and document configurations per kind and
// document type. Anyone signed in reads them; only an administrator writes them.
import { CommandError } from '../errors.mjs';
import { kindOf, kindOfTable } from './kinds.mjs';
import { assertAdmin } from './rights.mjs';

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const flagOrNull = (v, name) => {
  if (v !== undefined && v !== null && typeof v !== 'boolean') throw new CommandError(`${name} must be true or false`, 400);
};
const textOrNull = (v, name) => {
  if (v !== undefined && v !== null && typeof v !== 'string') throw new CommandError(`${name} must be text`, 400);
};

export function installSettings(server, audit, announceSetting) {
  server.settings = new Map(); // key -> text
  server.pageConfigs = new Map(); // table id -> PageConfig
  server.documentConfigs = new Map(); // kind -> Map(document type -> DocumentConfig)
  const cmd = (name, fn) => server.registerCommand(name, fn);

  cmd('get_app_setting', ({ params }) => {
    const value = server.settings.get(params.key);
    return value === undefined ? null : { key: params.key, value };
  });
  cmd('save_app_setting', (ctx) => {
    assertAdmin(ctx.conn.user);
    const { key } = ctx.params;
    const value = ctx.params.request?.value;
    if (typeof key !== 'string' || key === '') throw new CommandError('key is required', 400);
    if (typeof value !== 'string') throw new CommandError('value must be text', 400);
    server.settings.set(key, value);
    audit.add(ctx.conn.user, 'APP_SETTING', key, 'UPDATE');
    announceSetting(ctx, { type: 'setting', action: 'update', key });
    return null;
  });

  cmd('get_page_config', ({ params }) => structuredClone(server.pageConfigs.get(kindOfTable(params.tableId).tableId) ?? null));
  cmd('save_page_config', (ctx) => {
    assertAdmin(ctx.conn.user);
    const { tableId } = kindOfTable(ctx.params.tableId);
    const req = ctx.params.request;
    if (!isObject(req)) throw new CommandError('request must be an object', 400);
    flagOrNull(req.allowSavingWithoutDocs, 'allowSavingWithoutDocs');
    if (req.slNoConfig !== undefined && req.slNoConfig !== null) {
      if (!isObject(req.slNoConfig)) throw new CommandError('slNoConfig must be an object', 400);
      flagOrNull(req.slNoConfig.restartEveryYear, 'restartEveryYear');
    }
    const before = server.pageConfigs.get(tableId) ?? null;
    const config = { tableId, allowSavingWithoutDocs: req.allowSavingWithoutDocs ?? false, slNoConfig: { restartEveryYear: req.slNoConfig?.restartEveryYear !== false } };
    server.pageConfigs.set(tableId, config);
    audit.add(ctx.conn.user, 'PAGE_CONFIG', tableId, before ? 'UPDATE' : 'CREATE', { snapshot: config });
    announceSetting(ctx, { type: 'PageConfig', action: 'update', data: config, id: tableId });
    return structuredClone(config);
  });

  cmd('get_document_configs', ({ params }) => structuredClone([...(server.documentConfigs.get(kindOf(params.mainType).kind)?.values() ?? [])]));
  cmd('save_document_config', (ctx) => {
    assertAdmin(ctx.conn.user);
    const k = kindOf(ctx.params.mainType);
    const { documentType } = ctx.params;
    if (!k.documentTypes.includes(documentType)) throw new CommandError(`Unknown document type "${documentType}" for ${k.kind}`, 400);
    const req = ctx.params.request;
    if (!isObject(req)) throw new CommandError('request must be an object', 400);
    textOrNull(req.namingFormat, 'namingFormat');
    flagOrNull(req.isRequired, 'isRequired');
    textOrNull(req.requiredFor, 'requiredFor');
    if (!server.documentConfigs.has(k.kind)) server.documentConfigs.set(k.kind, new Map());
    const configs = server.documentConfigs.get(k.kind);
    const before = configs.get(documentType);
    const config = {
      id: before?.id ?? `${k.kind}:${documentType}`,
      mainType: k.kind,
      documentType,
      namingFormat: req.namingFormat ?? '',
      isRequired: req.isRequired ?? false,
      requiredFor: req.requiredFor ?? null,
    };
    configs.set(documentType, config);
    audit.add(ctx.conn.user, 'DOCUMENT_CONFIG', config.id, before ? 'UPDATE' : 'CREATE', { snapshot: config });
    announceSetting(ctx, { type: 'DocumentConfig', action: 'update', data: config, id: config.id });
    return structuredClone(config);
  });
}
