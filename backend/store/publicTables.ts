// The seven tables that the application reads over REST and receives through the sync stream.

export type ColumnType = 'text' | 'integer' | 'boolean' | 'uuid' | 'timestamp' | 'text_list';

/** How a column is filled when an inserted row does not name it; plain values are in stored form. */
export type ColumnDefault = 'now' | 'requester' | 'random_uuid' | string | number | boolean | null;

export interface ColumnSpec {
  name: string;
  type: ColumnType;
  notNull?: boolean;
  default?: ColumnDefault;
  /** Allowed values, checked like a database check constraint. */
  oneOf?: readonly string[];
}

export interface TableSpec {
  name: string;
  columns: readonly ColumnSpec[];
  /** Column naming the user a row belongs to. */
  ownerColumn: 'user_id' | 'id';
  /** Column sets that identify a row, besides `id`. */
  uniqueKeys: readonly (readonly string[])[];
}

const timestamps: ColumnSpec[] = [
  { name: 'created_at', type: 'timestamp', default: 'now' },
  { name: 'updated_at', type: 'timestamp', default: 'now' },
];

const idColumn: ColumnSpec = { name: 'id', type: 'text', notNull: true, default: 'random_uuid' };
const ownerColumn: ColumnSpec = {
  name: 'user_id',
  type: 'uuid',
  notNull: true,
  default: 'requester',
};

export const PUBLIC_TABLES: readonly TableSpec[] = [
  {
    name: 'snippets',
    ownerColumn: 'user_id',
    uniqueKeys: [],
    columns: [
      idColumn,
      { name: 'title', type: 'text' },
      { name: 'description', type: 'text' },
      { name: 'folder_id', type: 'text' },
      { name: 'tags', type: 'text_list', default: '[]' },
      { name: 'context', type: 'text' },
      ...timestamps,
      ownerColumn,
      {
        name: 'status',
        type: 'text',
        notNull: true,
        default: 'active',
        oneOf: ['active', 'trash'],
      },
      { name: 'is_favorite', type: 'boolean', notNull: true, default: false },
      { name: 'is_shared', type: 'boolean', notNull: true, default: false },
    ],
  },
  {
    name: 'folders',
    ownerColumn: 'user_id',
    uniqueKeys: [],
    columns: [
      idColumn,
      { name: 'name', type: 'text' },
      { name: 'icon', type: 'text' },
      { name: 'parent_id', type: 'text' },
      ownerColumn,
    ],
  },
  {
    name: 'fragments',
    ownerColumn: 'user_id',
    uniqueKeys: [],
    columns: [
      idColumn,
      { name: 'snippet_id', type: 'text', notNull: true },
      { name: 'title', type: 'text' },
      { name: 'content', type: 'text' },
      { name: 'language', type: 'text' },
      { name: 'order_index', type: 'integer', notNull: true, default: 0 },
      { name: 'created_at', type: 'timestamp' },
      { name: 'updated_at', type: 'timestamp' },
      ownerColumn,
    ],
  },
  {
    name: 'tags',
    ownerColumn: 'user_id',
    uniqueKeys: [],
    columns: [
      idColumn,
      { name: 'name', type: 'text', notNull: true },
      { name: 'color', type: 'text' },
      ownerColumn,
    ],
  },
  {
    name: 'user_settings',
    ownerColumn: 'user_id',
    uniqueKeys: [['user_id']],
    columns: [
      idColumn,
      ownerColumn,
      { name: 'llm_provider', type: 'text' },
      { name: 'default_language', type: 'text' },
      { name: 'lowercase_tags', type: 'boolean' },
      { name: 'tag_delimiter', type: 'text' },
      { name: 'code_font_size', type: 'integer' },
      ...timestamps,
    ],
  },
  {
    name: 'api_usage',
    ownerColumn: 'user_id',
    uniqueKeys: [['user_id', 'provider', 'model_id', 'usage_date']],
    columns: [
      idColumn,
      ownerColumn,
      { name: 'provider', type: 'text', notNull: true },
      { name: 'model_id', type: 'text', notNull: true },
      { name: 'usage_date', type: 'text', notNull: true },
      { name: 'call_count', type: 'integer', notNull: true, default: 0 },
      { name: 'token_count', type: 'integer', notNull: true, default: 0 },
      ...timestamps,
    ],
  },
  {
    name: 'profiles',
    ownerColumn: 'id',
    uniqueKeys: [],
    columns: [
      { name: 'id', type: 'uuid', notNull: true, default: 'requester' },
      { name: 'first_name', type: 'text' },
      { name: 'last_name', type: 'text' },
      { name: 'email', type: 'text' },
      ...timestamps,
    ],
  },
];

const tablesByName = new Map(PUBLIC_TABLES.map((table) => [table.name, table]));

export function findTable(name: string): TableSpec | undefined {
  return tablesByName.get(name);
}

export function findColumn(table: TableSpec, name: string): ColumnSpec | undefined {
  return table.columns.find((column) => column.name === name);
}

/** Name of the SQLite table that stores a public table's rows. */
export function storageTableName(table: TableSpec): string {
  return `public_${table.name}`;
}

/** A row as the store keeps it: booleans as 0/1, lists as JSON text, timestamps as ISO text. */
export type StoredRow = Record<string, string | number | null>;
