// Pieces the edge checks share: server identifiers and the loose object the server may widen
// with fields of its own.
import { z } from 'zod';


export const idSchema = z.union([z.string(), z.number()]);

// An object that must be there, whose fields beyond the named ones are kept as they came.
export const loose = z.looseObject;

export const maybeText = z.string().nullish();
export const maybeNumber = z.number().nullish();
export const maybeFlag = z.boolean().nullish();
export const textList = z.array(z.string());
